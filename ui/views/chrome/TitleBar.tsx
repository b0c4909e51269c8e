import { type MouseEvent, type ReactNode, memo } from "react";
import { dragRegion } from "./dragRegion";
import logo from "../../../icons/source.svg";
import "./TitleBar.css";
import { t } from "../../i18n/translate";
import { useTooltip } from "../shared/useTooltip";

export interface TitleBarProps {
  alwaysOnTop: boolean;
  /** False where the desktop can't keep a window on top: no pin to offer. */
  canKeepOnTop?: boolean;
  isMaximized: boolean;
  onToggleAlwaysOnTop: () => void;
  onMinimize: () => void;
  onToggleMaximize: () => void;
  onClose: () => void;
  onOpenSettings: () => void;
  onOpenHistory: () => void;
  /** Minimal mode: no tooltips, which would pop up over "Show more" below. */
  withoutTooltips?: boolean;
}

export const TitleBar = memo(function TitleBar(props: TitleBarProps) {
  // A double-click anywhere in the bar, buttons included, toggles once:
  // preventDefault tells the window's own drag-region handler to stand back.
  const covered = useTooltip();
  const tip = (text: string) => (props.withoutTooltips ? undefined : covered(text));
  const onDoubleClick = (event: MouseEvent) => {
    event.preventDefault();
    props.onToggleMaximize();
  };
  return (
    <div className="title-bar text-12" onDoubleClick={onDoubleClick} {...dragRegion}>
      <div className="title-bar__brand" {...dragRegion}>
        <img
          className="title-bar__logo app-region-no-drag"
          src={logo}
          alt="Quorvelle"
          width={32}
          height={32}
        />
        <div className="title-bar__names" {...dragRegion}>
          <span className="title-bar__name" dir="ltr" {...dragRegion}>
            Quorvelle
          </span>
          <span className="title-bar__tagline" {...dragRegion}>
            {t("titleBar.tagline")}
          </span>
        </div>
      </div>
      <div className="title-bar__controls">
        {props.canKeepOnTop !== false && (
          <button
            type="button"
            className={`title-bar__pin${props.alwaysOnTop ? " title-bar__pin--on" : ""}`}
            title={tip(props.alwaysOnTop ? t("titleBar.pinOnTip") : t("titleBar.pinOffTip"))}
            aria-pressed={props.alwaysOnTop}
            onClick={props.onToggleAlwaysOnTop}
          >
            <span className="title-bar__pin-wide">
              {props.alwaysOnTop ? t("titleBar.pinOn") : t("titleBar.pinOff")}
            </span>
            <span className="title-bar__pin-narrow">📌</span>
          </button>
        )}
        <div className="title-bar__window-buttons">
          <WindowButton
            title={tip(t("titleBar.history"))}
            label={t("titleBar.history")}
            onClick={props.onOpenHistory}
          >
            <path d="M2 10.5h8M3.5 8.5v-3M6 8.5v-6M8.5 8.5V5" />
          </WindowButton>
          <WindowButton
            title={tip(t("titleBar.settings"))}
            label={t("titleBar.settings")}
            onClick={props.onOpenSettings}
          >
            <path
              strokeWidth="1.1"
              strokeLinejoin="round"
              d="M9.7 6.3L10.9 7.1L10.2 8.7L8.8 8.4L8.4 8.8L8.7 10.2L7.1 10.9L6.3 9.7L5.7 9.7L4.9 10.9L3.3 10.2L3.6 8.8L3.2 8.4L1.8 8.7L1.1 7.1L2.3 6.3L2.3 5.7L1.1 4.9L1.8 3.3L3.2 3.6L3.6 3.2L3.3 1.8L4.9 1.1L5.7 2.3L6.3 2.3L7.1 1.1L8.7 1.8L8.4 3.2L8.8 3.6L10.2 3.3L10.9 4.9L9.7 5.7Z"
            />
            <circle strokeWidth="1.1" cx="6" cy="6" r="1.5" />
          </WindowButton>
          <WindowButton
            title={tip(t("titleBar.minimize"))}
            label={t("titleBar.minimizeWindow")}
            onClick={props.onMinimize}
          >
            <path d="M2 6h8" />
          </WindowButton>
          {props.isMaximized ? (
            <WindowButton
              title={tip(t("titleBar.restore"))}
              label={t("titleBar.restoreWindow")}
              onClick={props.onToggleMaximize}
            >
              <path d="M4 1.5v2.5H1.5M8 1.5v2.5h2.5M4 10.5V8H1.5M8 10.5V8h2.5" />
            </WindowButton>
          ) : (
            <WindowButton
              title={tip(t("titleBar.maximize"))}
              label={t("titleBar.maximizeWindow")}
              onClick={props.onToggleMaximize}
            >
              <rect x="2" y="2" width="8" height="8" rx="2" />
            </WindowButton>
          )}
          <WindowButton
            title={tip(t("titleBar.close"))}
            label={t("titleBar.closeWindow")}
            onClick={props.onClose}
            close
          >
            <path d="M3 3l8 8M11 3l-8 8" />
          </WindowButton>
        </div>
      </div>
    </div>
  );
});

// One of the three window buttons: a 12 px line icon (the close X is 14 px).
function WindowButton({
  title,
  label,
  onClick,
  close = false,
  children,
}: {
  title: string | undefined;
  label: string;
  onClick: () => void;
  close?: boolean;
  children: ReactNode;
}) {
  const size = close ? 14 : 12;
  return (
    <button
      type="button"
      className={`title-bar__button${close ? " title-bar__close" : ""}`}
      title={title}
      aria-label={label}
      onClick={onClick}
    >
      <svg
        viewBox={`0 0 ${size} ${size}`}
        width={size}
        height={size}
        aria-hidden="true"
        fill="none"
        stroke="currentColor"
        strokeWidth="1.5"
        strokeLinecap="round"
      >
        {children}
      </svg>
    </button>
  );
}
