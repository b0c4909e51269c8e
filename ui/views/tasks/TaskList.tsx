import {
  type CollisionDetection,
  DndContext,
  type DragEndEvent,
  type Modifier,
  PointerSensor,
  rectIntersection,
  useSensor,
  useSensors,
} from "@dnd-kit/core";
import { SortableContext, verticalListSortingStrategy } from "@dnd-kit/sortable";
import { type MouseEvent, memo, useCallback } from "react";
import type { Task } from "../../engine/types";
import { showMoreLabel } from "./selection";
import { TaskRow } from "./TaskRow";
import { useSameItems } from "../shared/useSameItems";
import "./TaskList.css";
import { t } from "../../i18n/translate";

export interface TaskListProps {
  visibleTasks: readonly Task[];
  hiddenTaskCount: number;
  showAllTasks: boolean;
  activeTaskId: string | undefined;
  selectedTaskIds: readonly string[];
  onToggleShowAll: () => void;
  onSelect: (taskId: string, event: MouseEvent) => void;
  onEdit: (task: Task) => void;
  onAddTime: (taskId: string) => void;
  onDelete: (taskId: string) => void;
  onDeleteSelected: () => void;
  onMakeActive: (taskId: string) => void;
  onDragStart: () => void;
  onDragFinish: (draggedId: string, targetId: string | null) => void;
}

// Rows move up and down only.
const verticalOnly: Modifier = ({ transform }) => ({ ...transform, x: 0 });
const MODIFIERS = [verticalOnly];

// rectIntersection ranks rows by intersection over union of the boxes.
const greatestOverlap: CollisionDetection = rectIntersection;

// Memoised with its rows: a tick that changes no visible task re-renders none
// of them. (One that does re-renders them all: each row reads the drag
// contexts, which change when the list renders.)
export const TaskList = memo(function TaskList(props: TaskListProps) {
  const { visibleTasks, onDragFinish } = props;
  const sensors = useSensors(useSensor(PointerSensor, { activationConstraint: { distance: 6 } }));
  const onDragEnd = useCallback(
    (event: DragEndEvent) => onDragFinish(String(event.active.id), event.over ? String(event.over.id) : null),
    [onDragFinish],
  );
  const onDragCancel = useCallback(() => onDragFinish("", null), [onDragFinish]);
  // The sortable context re-renders every row when its items change identity.
  const ids = useSameItems(visibleTasks.map((task) => task.id));

  if (visibleTasks.length === 0) {
    return (
      <section className="task-list app-region-no-drag">
        <p className="task-list__empty text-14">{t("tasks.empty")}</p>
      </section>
    );
  }
  return (
    <section className="task-list app-region-no-drag">
      <DndContext
        sensors={sensors}
        collisionDetection={greatestOverlap}
        modifiers={MODIFIERS}
        onDragStart={props.onDragStart}
        onDragEnd={onDragEnd}
        onDragCancel={onDragCancel}
      >
        <SortableContext items={ids} strategy={verticalListSortingStrategy}>
          {visibleTasks.map((task, index) => (
            <TaskRow
              key={task.id}
              task={task}
              index={index}
              isActive={task.id === props.activeTaskId}
              isSelected={props.selectedTaskIds.includes(task.id)}
              multiSelectCount={props.selectedTaskIds.length}
              onSelect={props.onSelect}
              onEdit={props.onEdit}
              onAddTime={props.onAddTime}
              onDelete={props.onDelete}
              onDeleteMultiple={props.onDeleteSelected}
              onMakeActive={props.onMakeActive}
            />
          ))}
        </SortableContext>
      </DndContext>
      {props.hiddenTaskCount > 0 && (
        <button type="button" className="task-list__more text-12" onClick={props.onToggleShowAll}>
          {showMoreLabel(props.showAllTasks, props.hiddenTaskCount)}
        </button>
      )}
    </section>
  );
});
