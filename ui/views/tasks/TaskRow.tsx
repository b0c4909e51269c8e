import { useSortable } from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import { type KeyboardEvent, type MouseEvent, memo, useCallback, useEffect, useRef, useState } from "react";
import type { Task } from "../../engine/types";
import { LiveClockText } from "../shared/liveClock";
import { useMenuKeyboard } from "../shared/useMenuKeyboard";
import "./TaskRow.css";
import { t } from "../../i18n/translate";
import { useTooltip } from "../shared/useTooltip";

export interface TaskRowProps {
  task: Task;
  index: number;
  isActive: boolean;
  isSelected?: boolean;
  multiSelectCount?: number;
  // Each action names its task, so every row gets the same functions and a
  // row's props change only when its task or its look does.
  onEdit: (task: Task) => void;
  onSelect: (taskId: string, event: MouseEvent) => void;
  onAddTime: (taskId: string) => void;
  onDelete: (taskId: string) => void;
  onDeleteMultiple: () => void;
  onMakeActive: (taskId: string) => void;
}

function rowLook(isActive: boolean, isSelected: boolean, multiSelectCount: number): string {
  if (isActive) return " task-row--active";
  if (isSelected && multiSelectCount > 1) return " task-row--multi";
  if (isSelected) return " task-row--selected";
  return "";
}

export const TaskRow = memo(function TaskRow({
  task,
  index,
  isActive,
  isSelected = false,
  multiSelectCount = 0,
  ...actions
}: TaskRowProps) {
  const { attributes, listeners, setNodeRef, transform, transition, isDragging } = useSortable({
    id: task.id,
  });
  const [menuPosition, setMenuPosition] = useState<{ x: number; y: number } | null>(null);
  const tip = useTooltip();
  // Stable, so an open menu's outside-press listener isn't renewed on every tick.
  const closeMenu = useCallback(() => setMenuPosition(null), []);

  const onContextMenu = (event: MouseEvent) => {
    event.preventDefault();
    event.stopPropagation();
    setMenuPosition({ x: event.clientX, y: event.clientY });
  };
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key === "Enter" || event.key === " ") {
      event.preventDefault();
      actions.onEdit(task);
    }
    // The keyboard's way to the row's menu: the Menu key, or Shift+F10.
    if (event.key === "ContextMenu" || (event.shiftKey && event.key === "F10")) {
      event.preventDefault();
      const box = event.currentTarget.getBoundingClientRect();
      setMenuPosition({ x: rightToLeft() ? box.right - 24 : box.left + 24, y: box.bottom });
    }
  };
  const choose = (action: () => void) => () => {
    setMenuPosition(null);
    action();
  };

  return (
    <>
      <div
        ref={setNodeRef}
        {...attributes}
        {...listeners}
        role="button"
        tabIndex={0}
        title={tip(t("row.tooltip"))}
        className={`task-row${rowLook(isActive, isSelected, multiSelectCount)}${isDragging ? " task-row--dragging" : ""}`}
        style={{ transform: CSS.Translate.toString(transform), transition }}
        onClick={(event) => actions.onSelect(task.id, event)}
        onDoubleClick={() => actions.onEdit(task)}
        onKeyDown={onKeyDown}
        onContextMenu={onContextMenu}
        data-task-id={task.id}
      >
        <span className="task-row__number text-12">{String(index + 1).padStart(2, "0")}</span>
        <span className="task-row__time text-12">
          [<LiveClockText task={task} live={isActive} />]
        </span>
        <span className={`task-row__title own-direction text-14 task-row__title--${task.status}`} dir="auto">
          {task.title}
        </span>
      </div>
      {menuPosition && (
        <RowMenu
          position={menuPosition}
          label={t("row.options", { title: task.title })}
          onDismiss={closeMenu}
        >
          {multiSelectCount > 1 ? (
            <button
              type="button"
              role="menuitem"
              className="row-menu__item row-menu__item--danger"
              onClick={choose(actions.onDeleteMultiple)}
            >
              {t("row.deleteSelected", { count: multiSelectCount })}
            </button>
          ) : (
            <>
              {!isActive && (
                <button
                  type="button"
                  role="menuitem"
                  className="row-menu__item row-menu__item--teal"
                  onClick={choose(() => actions.onMakeActive(task.id))}
                >
                  {t("row.makeActive")}
                </button>
              )}
              <button
                type="button"
                role="menuitem"
                className="row-menu__item row-menu__item--coral"
                onClick={choose(() => actions.onAddTime(task.id))}
              >
                {t("actions.addTime")}
              </button>
              <button
                type="button"
                role="menuitem"
                className="row-menu__item row-menu__item--danger"
                onClick={choose(() => actions.onDelete(task.id))}
              >
                {t("row.delete")}
              </button>
            </>
          )}
        </RowMenu>
      )}
    </>
  );
});

function rightToLeft(): boolean {
  return document.documentElement.dir === "rtl";
}

// A press anywhere outside the menu, the row included, closes it.
function RowMenu({
  position,
  label,
  onDismiss,
  children,
}: {
  position: { x: number; y: number };
  label: string;
  onDismiss: () => void;
  children: React.ReactNode;
}) {
  const menu = useRef<HTMLDivElement>(null);
  const onKeyDown = useMenuKeyboard(menu, onDismiss);
  useEffect(() => {
    const closeOutside = (event: globalThis.MouseEvent) => {
      if (!menu.current?.contains(event.target as Node)) onDismiss();
    };
    document.addEventListener("mousedown", closeOutside);
    return () => document.removeEventListener("mousedown", closeOutside);
  }, [onDismiss]);
  return (
    <div
      ref={menu}
      role="menu"
      aria-label={label}
      className="row-menu text-14"
      // It opens towards where lines end: rightwards, or leftwards in a right-to-left language.
      style={
        rightToLeft()
          ? { right: document.documentElement.clientWidth - position.x, top: position.y }
          : { left: position.x, top: position.y }
      }
      onKeyDown={onKeyDown}
    >
      {children}
    </div>
  );
}
