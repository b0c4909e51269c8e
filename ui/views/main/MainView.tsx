import {
  type MouseEvent,
  useCallback,
  useEffect,
  useMemo,
  useReducer,
  useState,
  useSyncExternalStore,
} from "react";
import { type HostBridge, currentWindow, exitProcess, realHost } from "../../engine/host";
import { fileImportMessage } from "../../engine/importMessages";
import { importTasksFromFile } from "../../engine/importText";
import type { EstimateRecord } from "../../engine/estimates/estimateRecord";
import { forecastText } from "../../engine/estimates/forecastText";
import type { TaskStore } from "../../engine/store";
import type { SyncSession } from "../../engine/sync/syncSession";
import type { RemovedTask, Task } from "../../engine/types";
import { TitleBar } from "../chrome/TitleBar";
import { dragRegion } from "../chrome/dragRegion";
import { useWindowChrome } from "../chrome/useWindowChrome";
import { TimeNotSetDialog } from "../dialogs/TimeNotSetDialog";
import { useTimeNotSetReminder } from "../dialogs/useTimeNotSetReminder";
import { Toast } from "../shared/Toast";
import { useSameItems } from "../shared/useSameItems";
import { useStableCallback } from "../shared/useStableCallback";
import { LiveClockProvider, liveClockSource } from "../shared/liveClock";
import { whileSeen } from "../shared/whileSeen";
import { useToast } from "../shared/useToast";
import { AwayCard } from "../away/AwayCard";
import { FocusSpotlight } from "../spotlight/FocusSpotlight";
import type { ClockKey } from "../spotlight/clockKey";
import { type SpotlightWindow, useSpotlight } from "../spotlight/useSpotlight";
import { TaskList } from "../tasks/TaskList";
import { dropOrder, makeActiveOrder, planSelectionDeletion } from "../tasks/selection";
import { ActionGrid } from "./ActionGrid";
import { HeaderCard } from "./HeaderCard";
import { LoadFailure } from "./LoadFailure";
import { StateNotices } from "./StateNotices";
import { SpotlightRow } from "./SpotlightRow";
import { NO_DIALOG, dialogReducer, takesInput } from "./dialogState";
import { TaskDialogs } from "./TaskDialogs";
import { deriveView } from "./derive";
import { storeCommandTarget, useCommandLine } from "./useCommandLine";
import { useDeleteKey } from "./useDeleteKey";
import { useTaskSelection } from "./useTaskSelection";
import { useRestPace } from "./useRestPace";
import { useStatusFeed } from "./useStatusFeed";
import { useTimeUpAnnouncement } from "./useTimeUpAnnouncement";
import { useUndoDelete } from "./useUndoDelete";
import { seeThroughLayout } from "../spotlight/seeThroughLayout";
import "./MainView.css";
import { t } from "../../i18n/translate";
import { logFailure } from "../../engine/failures";

export { DRAG_CLICK_GUARD_MS } from "./useTaskSelection";

/** The window as the spotlight changes it, through `host`. */
function spotlightWindowOf(host: HostBridge): SpotlightWindow {
  return {
    setSize: currentWindow.setSize,
    shrinkToCorner: () => host.invoke("shrink_to_corner"),
    enableFocusMode: () => host.invoke("enable_focus_mode"),
    growFromCorner: async (size) => {
      const corner = await currentWindow.outerPosition();
      const cardWidth = window.innerWidth;
      await currentWindow.setSize(size);
      await currentWindow.setPosition({ x: corner.x + cardWidth - size.width, y: corner.y });
    },
    setSeeThrough: (enabled) => {
      if (enabled) seeThroughLayout.hold();
      const asked = host.invoke("set_see_through", { enabled });
      return enabled ? asked : asked.finally(() => seeThroughLayout.release());
    },
  };
}

const noRecord = () => () => {};
const noVersion = () => 0;

export interface MainViewProps {
  store: TaskStore;
  host?: HostBridge;
  /** The user's record: the editor's hint and the queue's forecast. */
  estimates?: EstimateRecord;
  /** The queue kept in step with the user's other machines. */
  sync?: SyncSession;
}

/** The main view; it reaches the host through `store`, `estimates` and `host` alone. */
export function MainView({ store, host = realHost, estimates, sync }: MainViewProps) {
  const spotlightWindow = useMemo(() => spotlightWindowOf(host), [host]);
  const tellClockKey = useCallback(
    (key: ClockKey | null) => {
      const asked = host.invoke("key_see_through_clock", { key });
      asked.catch(logFailure("Failed to key the spotlight's time"));
      return asked;
    },
    [host],
  );
  // Drawn only while someone can see it; the store counts on regardless.
  // A second that moves only the running time draws the elements showing
  // it (the live clock), not the whole view.
  const subscribe = useMemo(
    () =>
      whileSeen({
        subscribe: store.subscribeToViews,
        get outOfSight() {
          return store.outOfSight;
        },
      }),
    [store],
  );
  const liveClock = useMemo(() => liveClockSource(store), [store]);
  const { state, hydrated, loadFailure, saveFailure, keptFile, awayReport } = useSyncExternalStore(
    subscribe,
    store.getSnapshot,
  );
  useSyncExternalStore(estimates?.subscribe ?? noRecord, estimates?.getVersion ?? noVersion);
  // Worked out again only when the queue changes or a minute has passed.
  const forecast = estimates?.forecast(state.tasks) ?? null;
  const forecastLine = useMemo(() => forecast && forecastText(forecast), [forecast]);
  const forecastShort = useMemo(() => forecast && forecastText(forecast, true), [forecast]);
  const [dialog, dispatchDialog] = useReducer(dialogReducer, NO_DIALOG);
  const [showAllTasks, setShowAllTasks] = useState(false);
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [historyOpen, setHistoryOpen] = useState(false);
  const [toastMessage, showToast] = useToast();
  const flush = useCallback(() => store.flush(), [store]);
  const chrome = useWindowChrome(flush);
  const [pinNoticeDismissed, setPinNoticeDismissed] = useState(false);
  const onDismissPinNotice = useCallback(() => setPinNoticeDismissed(true), []);
  const tasks = useTaskSelection(state.tasks);
  const { selection } = tasks;

  const view = useMemo(
    () => deriveView(state, { targetTaskId: selection.targetTaskId, showAllTasks }),
    [state, selection.targetTaskId, showAllTasks],
  );
  const activeTaskId = view.activeTask?.id;
  const visibleTasks = useSameItems(view.visibleTasks);
  const { timeNotSetOpen, snooze } = useTimeNotSetReminder(hydrated, state.tasks, view.activeTask);
  const timeUp = useTimeUpAnnouncement(store);
  const spotlight = useSpotlight(
    {
      hydrated,
      activeTask: view.activeTask,
      allTasksDone: view.allTasksDone,
      anyFinished: view.anyFinished,
      alwaysOnTop: state.preferences.alwaysOnTop,
    },
    spotlightWindow,
  );

  useStatusFeed(store, hydrated, host, estimates);
  useRestPace(store, hydrated);
  useCommandLine(storeCommandTarget(store, spotlight, estimates, sync), hydrated, loadFailure, host);

  const undoDelete = useUndoDelete(store);
  const { offer: offerUndo } = undoDelete;
  const onDeleted = useStableCallback((removed: readonly RemovedTask[]) => {
    tasks.forgetSelected(removed.map(({ task }) => task.id));
    offerUndo(removed);
  });
  const deleteSelection = useCallback(() => {
    const plan = planSelectionDeletion(selection.selectedTaskIds, activeTaskId);
    if (plan.kind === "now") {
      onDeleted(store.deleteTasks([plan.taskId]));
    } else if (plan.kind === "confirm") {
      dispatchDialog({ type: "confirmDelete", taskIds: plan.taskIds });
    }
  }, [selection.selectedTaskIds, activeTaskId, store, onDeleted]);
  useDeleteKey(takesInput(dialog), selection.selectedTaskIds.length, deleteSelection);

  // The task in front of the user, finished on another machine.
  useEffect(
    () => sync?.onNotice((notice) => showToast(t("sync.completedOn", { device: notice.device }))),
    [sync, showToast],
  );

  // A page loaded again after its web process ended says so, once.
  useEffect(() => {
    host.invoke("take_view_notice").then((notice) => {
      if (notice) showToast(notice);
    }, logFailure("Failed to ask about a restarted view"));
  }, [host, showToast]);

  // Handed to memoised children: their identity never changes, so a clock
  // tick re-renders only what shows the time.
  const onSelect = useStableCallback((taskId: string, event: MouseEvent) =>
    tasks.select(taskId, event, view.displayTasks),
  );
  const onDelete = useStableCallback((taskId: string) => {
    const removed = store.deleteTask(taskId);
    tasks.forgetOne(taskId);
    offerUndo(removed);
  });
  const onDeleteSelected = useStableCallback(deleteSelection);
  const onDragFinish = useStableCallback((draggedId: string, targetId: string | null) => {
    if (targetId !== null && targetId !== draggedId) {
      store.reorderTasks(dropOrder(view.displayTasks, draggedId, targetId));
    }
    tasks.dragEnded();
  });
  const onEditTask = useStableCallback((task: Task) => dispatchDialog({ type: "edit", task }));
  const onAddTimeTo = useStableCallback((taskId: string) => {
    tasks.target(taskId);
    dispatchDialog({ type: "addTime" });
  });
  const onMakeActive = useStableCallback((taskId: string) =>
    store.reorderTasks(makeActiveOrder(state.tasks, taskId, activeTaskId)),
  );
  const onToggleShowAll = useStableCallback(() => setShowAllTasks((shown) => !shown));
  const onOpenEditor = useStableCallback(() => dispatchDialog({ type: "create" }));
  const onPause = useStableCallback((id: string) => store.pauseTask(id));
  const onResume = useStableCallback((id: string) => store.resumeTask(id));
  const onToggleAlwaysOnTop = useStableCallback(
    () => void store.setAlwaysOnTop(!state.preferences.alwaysOnTop),
  );
  const onComplete = useStableCallback(() => store.completeActiveTask());
  const onOpenAddTime = useStableCallback(() => dispatchDialog({ type: "addTime" }));
  const onOpenBulkAdd = useStableCallback(() => dispatchDialog({ type: "bulkAdd" }));
  const onFileChosen = useStableCallback((files: FileList | null, clearSelection: () => void) => {
    const file = files?.[0];
    if (!file) return;
    const imported = importTasksFromFile(store, file);
    clearSelection();
    void imported.then((result) => showToast(fileImportMessage(result)));
  });
  const onFocusMode = useStableCallback(() => void spotlight.enterFocusMode());
  const onDismissKeptFile = useStableCallback(() => store.dismissKeptFile());
  const onKeepAwayTime = useStableCallback(() => store.keepAwayTime());
  const onGiveAwayTimeBack = useStableCallback(() => store.giveAwayTimeBack());
  const onResumeAfterAway = useStableCallback(() => store.resumeAfterAway());
  // Shown in one place: over the spotlight while it is open, where "Show
  // more" stands in the corner card, else over the top of the column (the
  // view keeps its size: nothing below moves or scrolls away).
  const awayCardPlace = !awayReport
    ? null
    : spotlight.minimalMode
      ? "corner"
      : spotlight.spotlightOpen
        ? "spotlight"
        : "column";
  const awayCard = awayReport && (
    <AwayCard
      report={awayReport}
      onKeep={onKeepAwayTime}
      onGiveBack={onGiveAwayTimeBack}
      onResume={onResumeAfterAway}
    />
  );
  const onOpenSettings = useStableCallback(() => setSettingsOpen(true));
  const onOpenHistory = useStableCallback(() => setHistoryOpen(true));
  const onCloseSettings = useStableCallback(() => setSettingsOpen(false));
  const onCloseHistory = useStableCallback(() => setHistoryOpen(false));
  const onTimeAdded = useStableCallback(() => tasks.target(null));

  if (!hydrated && loadFailure !== null) {
    return (
      <LoadFailure
        host={host}
        reason={loadFailure}
        onStartFresh={() => void store.startFresh().catch((error: unknown) => showToast(String(error)))}
        onQuit={() => void exitProcess(0).catch(logFailure("Failed to end the program"))}
      />
    );
  }
  if (!hydrated) {
    return (
      <div className="loading-screen">
        <span>{t("main.loading")}</span>
      </div>
    );
  }

  const cardHidden = spotlight.spotlightOpen && !spotlight.minimalMode;
  return (
    <LiveClockProvider value={liveClock}>
      <div
        className={`main-frame${spotlight.spotlightOpen ? " main-frame--spotlight hide-scrollbar" : ""}`}
        {...dragRegion}
      >
        {/* Under the open spotlight the card is hidden: its times wait, unfollowed, until it shows again. */}
        <LiveClockProvider value={cardHidden ? null : liveClock}>
          <div
            className={`main-card${spotlight.minimalMode ? " main-card--minimal" : cardHidden ? " main-card--hidden" : ""}`}
            {...dragRegion}
          >
            <div className="main-card__title-bar">
              <TitleBar
                alwaysOnTop={state.preferences.alwaysOnTop}
                canKeepOnTop={chrome.canKeepOnTop}
                isMaximized={chrome.isMaximized}
                onToggleAlwaysOnTop={onToggleAlwaysOnTop}
                onMinimize={chrome.onMinimize}
                onToggleMaximize={chrome.onToggleMaximize}
                onClose={chrome.onClose}
                onOpenSettings={onOpenSettings}
                onOpenHistory={onOpenHistory}
                withoutTooltips={spotlight.minimalMode}
              />
              {awayCardPlace === "corner" && <div className="away-card-corner">{awayCard}</div>}
              {spotlight.minimalMode && awayCardPlace !== "corner" && (
                <div className="show-more">
                  <button
                    type="button"
                    className="show-more__button app-region-no-drag"
                    onClick={() => void spotlight.leaveMinimalMode()}
                  >
                    {t("main.showMore")}
                  </button>
                </div>
              )}
            </div>
            {!spotlight.minimalMode && (
              <div className="main-column" {...dragRegion}>
                <StateNotices
                  saveFailure={saveFailure}
                  keptFile={keptFile}
                  onDismissKeptFile={onDismissKeptFile}
                  cannotKeepOnTop={!chrome.canKeepOnTop && !pinNoticeDismissed}
                  onDismissCannotKeepOnTop={onDismissPinNotice}
                />
                {awayCardPlace === "column" && <div className="away-card-column">{awayCard}</div>}
                <HeaderCard
                  score={state.score}
                  stats={state.stats}
                  activeTask={view.activeTask}
                  forecast={forecastShort}
                  forecastWhole={forecastLine}
                  onAddTask={onOpenEditor}
                  onPause={onPause}
                  onResume={onResume}
                />
                <TaskList
                  visibleTasks={visibleTasks}
                  hiddenTaskCount={view.hiddenTaskCount}
                  showAllTasks={showAllTasks}
                  activeTaskId={activeTaskId}
                  selectedTaskIds={selection.selectedTaskIds}
                  onToggleShowAll={onToggleShowAll}
                  onSelect={onSelect}
                  onEdit={onEditTask}
                  onAddTime={onAddTimeTo}
                  onDelete={onDelete}
                  onDeleteSelected={onDeleteSelected}
                  onMakeActive={onMakeActive}
                  onDragStart={tasks.dragStarted}
                  onDragFinish={onDragFinish}
                />
                <ActionGrid
                  canComplete={view.activeTask !== undefined}
                  canAddTime={view.addTimeTarget !== undefined}
                  onAddTask={onOpenEditor}
                  onComplete={onComplete}
                  onAddTime={onOpenAddTime}
                  onEnterTasks={onOpenBulkAdd}
                  onFileChosen={onFileChosen}
                />
                <SpotlightRow
                  enabled={view.activeTask !== undefined}
                  onSeeSpotlight={spotlight.seeSpotlight}
                  onFocusMode={onFocusMode}
                />
              </div>
            )}
          </div>
        </LiveClockProvider>
        <TimeNotSetDialog
          open={timeNotSetOpen}
          taskTitle={view.activeTask?.title}
          onSetTime={() => {
            if (!view.activeTask) return;
            snooze();
            dispatchDialog({ type: "edit", task: view.activeTask });
          }}
          onRemindLater={snooze}
          onCloseApp={() =>
            void store.flush().then(() => exitProcess(0).catch(logFailure("Failed to end the program")))
          }
        />
        {!spotlight.minimalMode && (
          <FocusSpotlight
            open={spotlight.spotlightOpen}
            task={view.activeTask}
            forecast={forecastLine}
            isFocusMode={spotlight.focusModeActive}
            onClose={spotlight.closeSpotlight}
            tellClockKey={spotlight.seeThroughShown ? tellClockKey : undefined}
          />
        )}
        {awayCardPlace === "spotlight" && <div className="away-card-over-spotlight">{awayCard}</div>}
        <TaskDialogs
          dialog={dialog}
          dispatchDialog={dispatchDialog}
          store={store}
          addTimeTarget={view.addTimeTarget}
          needsTimeForNext={view.needsTimeForNext}
          showToast={showToast}
          onTimeAdded={onTimeAdded}
          onDeleted={onDeleted}
          settingsOpen={settingsOpen}
          onCloseSettings={onCloseSettings}
          historyOpen={historyOpen}
          onCloseHistory={onCloseHistory}
          host={host}
          estimates={estimates}
          sync={sync}
        />
        <Toast
          message={toastMessage}
          action={
            undoDelete.offered > 0
              ? {
                  message: t("undo.deleted", { count: undoDelete.offered }),
                  label: t("undo.undo"),
                  onAct: undoDelete.undo,
                }
              : null
          }
        />
        <div className="visually-hidden" role="status" aria-live="assertive">
          {timeUp}
        </div>
      </div>
    </LiveClockProvider>
  );
}
