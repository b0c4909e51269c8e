import {
  type MouseEvent,
  useCallback,
  useEffect,
  useMemo,
  useRef,
  useState,
  useSyncExternalStore,
} from "react";
import { currentWindow, exitProcess, invoke } from "../engine/host";
import { formatClock } from "../engine/time";
import { addTasksFromText, importTasksFromFile } from "../engine/importText";
import type { TaskStore } from "../engine/store";
import type { Task } from "../engine/types";
import { ActionGrid } from "./ActionGrid";
import { AddTimeDialog } from "./AddTimeDialog";
import { BulkAddDialog } from "./BulkAddDialog";
import { ConfirmDialog } from "./ConfirmDialog";
import { DeleteConfirmDialog } from "./DeleteConfirmDialog";
import { FocusSpotlight } from "./FocusSpotlight";
import { deriveView } from "./derive";
import { dragRegion } from "./dragRegion";
import { HeaderCard } from "./HeaderCard";
import {
  EMPTY_SELECTION,
  type Selection,
  afterSelectionDeleted,
  dropOrder,
  makeActiveOrder,
  planSelectionDeletion,
  selectOnClick,
} from "./selection";
import { SpotlightRow } from "./SpotlightRow";
import { TaskEditorDialog } from "./TaskEditorDialog";
import { TaskList } from "./TaskList";
import { TimeNotSetDialog } from "./TimeNotSetDialog";
import { TitleBar } from "./TitleBar";
import { Toast } from "./Toast";
import { type SpotlightWindow, useSpotlight } from "./useSpotlight";
import { useTimeNotSetReminder } from "./useTimeNotSetReminder";
import { useSameItems } from "./useSameItems";
import { useStableCallback } from "./useStableCallback";
import { useToast } from "./useToast";
import "./MainView.css";

export const CLOCK_DRIVE_MS = 1000;
export const DRAG_CLICK_GUARD_MS = 120;

const spotlightWindow: SpotlightWindow = {
  setSize: currentWindow.setSize,
  currentMonitor: currentWindow.currentMonitor,
  setPosition: currentWindow.setPosition,
  enableFocusMode: () => invoke("enable_focus_mode"),
};

type EditorState = null | { mode: "create" } | { mode: "edit"; task: Task };
interface PendingEdit {
  taskId: string;
  title: string;
  seconds: number | undefined;
}

export function MainView({ store }: { store: TaskStore }) {
  const { state, hydrated } = useSyncExternalStore(store.subscribe, store.getSnapshot);
  const [editorState, setEditorState] = useState<EditorState>(null);
  const [addTimeOpen, setAddTimeOpen] = useState(false);
  const [bulkAddOpen, setBulkAddOpen] = useState(false);
  const [pendingDeleteIds, setPendingDeleteIds] = useState<string[] | null>(null);
  const [pendingEdit, setPendingEdit] = useState<PendingEdit | null>(null);
  const [selection, setSelection] = useState<Selection>(EMPTY_SELECTION);
  const [showAllTasks, setShowAllTasks] = useState(false);
  const [isMaximized, setIsMaximized] = useState(false);
  const [toastMessage, showToast] = useToast();
  const dragClickGuard = useRef(false);
  const dragGuardTimer = useRef<ReturnType<typeof setTimeout>>(undefined);

  const view = useMemo(
    () => deriveView(state, { targetTaskId: selection.targetTaskId, showAllTasks }),
    [state, selection.targetTaskId, showAllTasks],
  );
  const activeTaskId = view.activeTask?.id;
  const visibleTasks = useSameItems(view.visibleTasks);
  const { timeNotSetOpen, snooze } = useTimeNotSetReminder(hydrated, state.tasks, view.activeTask);
  const spotlight = useSpotlight(
    {
      hydrated,
      activeTask: view.activeTask,
      allTasksDone: view.allTasksDone,
      alwaysOnTop: state.preferences.alwaysOnTop,
    },
    spotlightWindow,
  );

  // The page's own clock feeder; the host's timer-tick is the store's.
  useEffect(() => {
    if (!hydrated) return;
    const drive = setInterval(() => store.dispatchTick(), CLOCK_DRIVE_MS);
    return () => clearInterval(drive);
  }, [hydrated, store]);

  // The desktop shows through wherever the frame is transparent.
  useEffect(() => {
    document.body.style.background = "transparent";
    return () => {
      document.body.style.background = "";
    };
  }, []);

  // Follow the window's real maximised state. A drag-resize fires many
  // resize events a frame: the shell is asked once per frame.
  useEffect(() => {
    let frame = 0;
    const refresh = () => {
      frame = 0;
      currentWindow.isMaximized().then(setIsMaximized, () => {});
    };
    const onResize = () => {
      if (frame === 0) frame = requestAnimationFrame(refresh);
    };
    refresh();
    window.addEventListener("resize", onResize);
    return () => {
      window.removeEventListener("resize", onResize);
      cancelAnimationFrame(frame);
    };
  }, []);

  // A target whose task is gone is forgotten.
  useEffect(() => {
    if (selection.targetTaskId !== null && !state.tasks.some((task) => task.id === selection.targetTaskId)) {
      setSelection((current) => ({ ...current, targetTaskId: null }));
    }
  }, [state.tasks, selection.targetTaskId]);

  const deleteSelection = useCallback(() => {
    const plan = planSelectionDeletion(selection.selectedTaskIds, activeTaskId);
    if (plan.kind === "now") {
      store.deleteTasks([plan.taskId]);
      setSelection((current) => afterSelectionDeleted(current, [plan.taskId]));
    } else if (plan.kind === "confirm") {
      setPendingDeleteIds(plan.taskIds);
    }
  }, [selection.selectedTaskIds, activeTaskId, store]);

  // Delete and Backspace delete the selection, except while typing or while
  // a dialog that takes input is open.
  const dialogOpen = editorState !== null || addTimeOpen || bulkAddOpen || pendingDeleteIds !== null;
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== "Delete" && event.key !== "Backspace") return;
      const target = event.target instanceof Element ? event.target : null;
      if (target?.closest("input, textarea") || dialogOpen) return;
      if (selection.selectedTaskIds.length === 0) return;
      event.preventDefault();
      deleteSelection();
    };
    document.addEventListener("keydown", onKeyDown);
    return () => document.removeEventListener("keydown", onKeyDown);
  }, [dialogOpen, selection.selectedTaskIds.length, deleteSelection]);

  useEffect(() => () => clearTimeout(dragGuardTimer.current), []);

  // Handed to memoised children: their identity never changes, so a clock
  // tick re-renders only what shows the time.
  const onSelect = useStableCallback((taskId: string, event: MouseEvent) => {
    if (dragClickGuard.current) return;
    setSelection((current) => selectOnClick(current, taskId, event, view.displayTasks));
  });
  const onDelete = useStableCallback((taskId: string) => {
    store.deleteTask(taskId);
    setSelection((current) => ({
      ...current,
      selectedTaskIds: current.selectedTaskIds.filter((id) => id !== taskId),
      targetTaskId: current.targetTaskId === taskId ? null : current.targetTaskId,
    }));
  });
  const onDeleteSelected = useStableCallback(deleteSelection);
  const onDragStart = useStableCallback(() => {
    dragClickGuard.current = true;
    clearTimeout(dragGuardTimer.current);
  });
  const onDragFinish = useStableCallback((draggedId: string, targetId: string | null) => {
    if (targetId !== null && targetId !== draggedId) {
      store.reorderTasks(dropOrder(view.displayTasks, draggedId, targetId));
    }
    dragGuardTimer.current = setTimeout(() => {
      dragClickGuard.current = false;
    }, DRAG_CLICK_GUARD_MS);
  });
  const onEditTask = useStableCallback((task: Task) => setEditorState({ mode: "edit", task }));
  const onAddTimeTo = useStableCallback((taskId: string) => {
    setSelection((current) => ({ ...current, targetTaskId: taskId }));
    setAddTimeOpen(true);
  });
  const onMakeActive = useStableCallback((taskId: string) =>
    store.reorderTasks(makeActiveOrder(state.tasks, taskId, activeTaskId)),
  );
  const onToggleShowAll = useStableCallback(() => setShowAllTasks((shown) => !shown));
  const onOpenEditor = useStableCallback(() => setEditorState({ mode: "create" }));
  const onPause = useStableCallback((id: string) => store.pauseTask(id));
  const onResume = useStableCallback((id: string) => store.resumeTask(id));
  const onToggleAlwaysOnTop = useStableCallback(
    () => void store.setAlwaysOnTop(!state.preferences.alwaysOnTop),
  );
  const onMinimize = useStableCallback(() => void currentWindow.minimize().catch(() => {}));
  const onToggleMaximize = useStableCallback(
    () =>
      void currentWindow
        .toggleMaximize()
        .then(() => currentWindow.isMaximized())
        .then(setIsMaximized, () => {}),
  );
  const onCloseWindow = useStableCallback(() => void currentWindow.close().catch(() => {}));
  const onComplete = useStableCallback(() => store.completeActiveTask());
  const onOpenAddTime = useStableCallback(() => setAddTimeOpen(true));
  const onOpenBulkAdd = useStableCallback(() => setBulkAddOpen(true));
  const onFileChosen = useStableCallback(
    (files: FileList | null, clearSelection: () => void) =>
      void importTasksFromFile(store, files, clearSelection, showToast),
  );
  const onFocusMode = useStableCallback(() => void spotlight.enterFocusMode());

  if (!hydrated) {
    return (
      <div className="loading-screen">
        <span>Loading Quorvelle...</span>
      </div>
    );
  }

  const submitEditor = (title: string, seconds: number | undefined) => {
    if (editorState === null) return;
    if (editorState.mode === "create") {
      store.addTask(title, seconds);
      setEditorState(null);
      return;
    }
    const edit = { taskId: editorState.task.id, title, seconds };
    // More time than the task had asks first: it may cost a point.
    if ((seconds ?? 0) > (editorState.task.timeAssignedSeconds ?? 0)) {
      setPendingEdit(edit);
    } else {
      applyEdit(edit);
    }
  };
  const applyEdit = (edit: PendingEdit) => {
    store.updateTask(edit.taskId, edit.title, edit.seconds);
    setPendingEdit(null);
    setEditorState(null);
  };
  const submitAddTime = (seconds: number) => {
    const target = view.addTimeTarget;
    if (!target) return;
    store.addTime(target.id, seconds);
    setAddTimeOpen(false);
    setSelection((current) => ({ ...current, targetTaskId: null }));
  };
  const confirmDelete = () => {
    const ids = pendingDeleteIds ?? [];
    store.deleteTasks(ids);
    setSelection((current) => afterSelectionDeleted(current, ids));
    setPendingDeleteIds(null);
  };

  return (
    <div
      className={`main-frame${spotlight.spotlightOpen ? " main-frame--spotlight hide-scrollbar" : ""}`}
      {...dragRegion}
    >
      <div
        className={`main-card${spotlight.minimalMode ? " main-card--minimal" : spotlight.spotlightOpen ? " main-card--hidden" : ""}`}
        {...dragRegion}
      >
        <div className="main-card__title-bar">
          <TitleBar
            alwaysOnTop={state.preferences.alwaysOnTop}
            isMaximized={isMaximized}
            onToggleAlwaysOnTop={onToggleAlwaysOnTop}
            onMinimize={onMinimize}
            onToggleMaximize={onToggleMaximize}
            onClose={onCloseWindow}
          />
          {spotlight.minimalMode && (
            <div className="show-more">
              <button
                type="button"
                className="show-more__button app-region-no-drag"
                onClick={() => void spotlight.leaveMinimalMode()}
              >
                Show more
              </button>
            </div>
          )}
        </div>
        {!spotlight.minimalMode && (
          <div className="main-column" {...dragRegion}>
            <HeaderCard
              score={state.score}
              stats={state.stats}
              activeTask={view.activeTask}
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
              onDragStart={onDragStart}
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
      <TimeNotSetDialog
        open={timeNotSetOpen}
        taskTitle={view.activeTask?.title}
        onSetTime={() => {
          if (!view.activeTask) return;
          snooze();
          setEditorState({ mode: "edit", task: view.activeTask });
        }}
        onRemindLater={snooze}
        onCloseApp={() => void exitProcess(0).catch(() => {})}
      />
      <TaskEditorDialog
        open={editorState !== null}
        mode={editorState?.mode ?? "create"}
        heading={editorState?.mode === "edit" ? "Edit Task" : "Add Task"}
        subtitle={editorState?.mode === "edit" ? "Refine the task details." : "Define your next focus block."}
        initialTitle={editorState?.mode === "edit" ? editorState.task.title : ""}
        initialSeconds={editorState?.mode === "edit" ? editorState.task.timeAssignedSeconds : undefined}
        requireTime={editorState?.mode === "create" && view.needsTimeForNext}
        onSubmit={submitEditor}
        onCancel={() => setEditorState(null)}
      />
      {pendingEdit !== null && (
        <ConfirmDialog
          message="Adding time will deduct one score point. Continue?"
          onYes={() => applyEdit(pendingEdit)}
          onNo={() => setPendingEdit(null)}
        />
      )}
      {!spotlight.minimalMode && (
        <FocusSpotlight
          open={spotlight.spotlightOpen}
          taskTitle={view.activeTask?.title}
          timeRemaining={
            view.activeTask
              ? formatClock(view.activeTask.remainingSeconds ?? view.activeTask.timeAssignedSeconds)
              : undefined
          }
          isFocusMode={spotlight.focusModeActive}
          onClose={spotlight.closeSpotlight}
        />
      )}
      <AddTimeDialog open={addTimeOpen} onSubmit={submitAddTime} onCancel={() => setAddTimeOpen(false)} />
      <BulkAddDialog
        open={bulkAddOpen}
        onSubmit={(text) => {
          if (addTasksFromText(store, text, showToast)) setBulkAddOpen(false);
        }}
        onCancel={() => setBulkAddOpen(false)}
      />
      {pendingDeleteIds !== null && (
        <DeleteConfirmDialog
          count={pendingDeleteIds.length}
          onCancel={() => setPendingDeleteIds(null)}
          onConfirm={confirmDelete}
        />
      )}
      <Toast message={toastMessage} />
    </div>
  );
}
