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
import type { MouseEvent } from "react";
import type { Task } from "../engine/types";
import { showMoreLabel } from "./selection";
import { TaskRow } from "./TaskRow";
import "./TaskList.css";

export interface TaskListProps {
  visibleTasks: Task[];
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

// rectIntersection ranks rows by intersection over union of the boxes.
const greatestOverlap: CollisionDetection = rectIntersection;

export function TaskList(props: TaskListProps) {
  const sensors = useSensors(useSensor(PointerSensor, { activationConstraint: { distance: 6 } }));
  const onDragEnd = (event: DragEndEvent) =>
    props.onDragFinish(String(event.active.id), event.over ? String(event.over.id) : null);

  if (props.visibleTasks.length === 0) {
    return (
      <section className="task-list app-region-no-drag">
        <p className="task-list__empty text-14">Create your first task to begin timeboxing.</p>
      </section>
    );
  }
  return (
    <section className="task-list app-region-no-drag">
      <DndContext
        sensors={sensors}
        collisionDetection={greatestOverlap}
        modifiers={[verticalOnly]}
        onDragStart={props.onDragStart}
        onDragEnd={onDragEnd}
        onDragCancel={() => props.onDragFinish("", null)}
      >
        <SortableContext
          items={props.visibleTasks.map((task) => task.id)}
          strategy={verticalListSortingStrategy}
        >
          {props.visibleTasks.map((task, index) => (
            <TaskRow
              key={task.id}
              task={task}
              index={index}
              isActive={task.id === props.activeTaskId}
              isSelected={props.selectedTaskIds.includes(task.id)}
              multiSelectCount={props.selectedTaskIds.length}
              onSelect={(event) => props.onSelect(task.id, event)}
              onEdit={() => props.onEdit(task)}
              onAddTime={() => props.onAddTime(task.id)}
              onDelete={() => props.onDelete(task.id)}
              onDeleteMultiple={props.onDeleteSelected}
              onMakeActive={() => props.onMakeActive(task.id)}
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
}
