import type { MouseEvent } from "react";
import { dragRegion } from "./dragRegion";
import logo from "../../icons/source.svg";
import "./TitleBar.css";

export interface TitleBarProps {
  alwaysOnTop: boolean;
  isMaximized: boolean;
  onToggleAlwaysOnTop: () => void;
  onMinimize: () => void;
  onToggleMaximize: () => void;
  onClose: () => void;
}

export function TitleBar(props: TitleBarProps) {
  // A double-click anywhere in the bar, buttons included, toggles once:
  // preventDefault tells the window's own drag-region handler to stand back.
  const onDoubleClick = (event: MouseEvent) => {
    event.preventDefault();
    props.onToggleMaximize();
  };
  return (
    <div className="title-bar text-12" onDoubleClick={onDoubleClick} {...dragRegion}>
      <div className="title-bar__brand" {...dragRegion}>
        <img className="title-bar__logo" src={logo} alt="Quorvelle" width={32} height={32} />
        <div className="title-bar__names" {...dragRegion}>
          <span className="title-bar__name" {...dragRegion}>
            Quorvelle
          </span>
          <span className="title-bar__tagline" {...dragRegion}>
            Focus, finish, and track your wins.
          </span>
        </div>
      </div>
      <div className="title-bar__controls">
        <button
          type="button"
          className={`title-bar__pin${props.alwaysOnTop ? " title-bar__pin--on" : ""}`}
          title={props.alwaysOnTop ? "Always on top is enabled" : "Always on top is disabled"}
          aria-pressed={props.alwaysOnTop}
          onClick={props.onToggleAlwaysOnTop}
        >
          <span className="title-bar__pin-wide">Pin: {props.alwaysOnTop ? "On" : "Off"}</span>
          <span className="title-bar__pin-narrow">📌</span>
        </button>
        <div className="title-bar__window-buttons">
          <button
            type="button"
            className="title-bar__button"
            title="Minimize"
            aria-label="Minimize window"
            onClick={props.onMinimize}
          >
            <svg viewBox="0 0 12 12" width="12" height="12" aria-hidden="true">
              <path d="M2 6h8" stroke="currentColor" strokeWidth="1.5" strokeLinecap="round" />
            </svg>
          </button>
          {props.isMaximized ? (
            <button
              type="button"
              className="title-bar__button"
              title="Restore"
              aria-label="Restore window"
              onClick={props.onToggleMaximize}
            >
              <svg
                viewBox="0 0 12 12"
                width="12"
                height="12"
                aria-hidden="true"
                fill="none"
                stroke="currentColor"
                strokeWidth="1.5"
                strokeLinecap="round"
              >
                <path d="M4 1.5v2.5H1.5M8 1.5v2.5h2.5M4 10.5V8H1.5M8 10.5V8h2.5" />
              </svg>
            </button>
          ) : (
            <button
              type="button"
              className="title-bar__button"
              title="Maximize"
              aria-label="Maximize window"
              onClick={props.onToggleMaximize}
            >
              <svg viewBox="0 0 12 12" width="12" height="12" aria-hidden="true">
                <rect
                  x="2"
                  y="2"
                  width="8"
                  height="8"
                  rx="2"
                  fill="none"
                  stroke="currentColor"
                  strokeWidth="1.5"
                />
              </svg>
            </button>
          )}
          <button
            type="button"
            className="title-bar__button title-bar__close"
            title="Close"
            aria-label="Close window"
            onClick={props.onClose}
          >
            <svg viewBox="0 0 14 14" width="14" height="14" aria-hidden="true">
              <path d="M3 3l8 8M11 3l-8 8" stroke="currentColor" strokeWidth="1.6" strokeLinecap="round" />
            </svg>
          </button>
        </div>
      </div>
    </div>
  );
}
