// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, expect, it, vi } from "vitest";
import { ModalDialog } from "./ModalDialog";

afterEach(cleanup);

function Page({ onEscape }: { onEscape?: () => void }) {
  const [open, setOpen] = useState(false);
  return (
    <div data-quorvelle-drag-region="">
      <button type="button" onClick={() => setOpen(true)}>
        Open
      </button>
      {open && (
        <ModalDialog overlayClassName="overlay" className="card" labelledBy="heading" onEscape={onEscape}>
          <h2 id="heading">Heading</h2>
          <input aria-label="First" />
          <button type="button" onClick={() => setOpen(false)}>
            Close
          </button>
        </ModalDialog>
      )}
    </div>
  );
}

it("is a labelled modal dialog, never a drag region, that holds the focus and gives it back", () => {
  const onEscape = vi.fn();
  render(<Page onEscape={onEscape} />);
  const opener = screen.getByText("Open");
  opener.focus();
  fireEvent.click(opener);

  const dialog = screen.getByRole("dialog", { name: "Heading" });
  expect(dialog.getAttribute("aria-modal")).toBe("true");
  expect(dialog.parentElement!.classList.contains("app-region-no-drag")).toBe(true);
  expect(document.activeElement).toBe(screen.getByLabelText("First"));

  // Tab from the last control wraps to the first, Shift+Tab the other way.
  screen.getByText("Close").focus();
  fireEvent.keyDown(document, { key: "Tab" });
  expect(document.activeElement).toBe(screen.getByLabelText("First"));
  fireEvent.keyDown(document, { key: "Tab", shiftKey: true });
  expect(document.activeElement).toBe(screen.getByText("Close"));

  fireEvent.keyDown(document, { key: "Escape" });
  expect(onEscape).toHaveBeenCalledOnce();
  fireEvent.click(screen.getByText("Close"));
  expect(document.activeElement).toBe(opener);
});

it("opening beneath another modal view leaves the focus where it is", () => {
  render(
    <>
      <ModalDialog overlayClassName="overlay" className="card" labelledBy="a">
        <h2 id="a">Editor</h2>
        <input aria-label="Title" />
      </ModalDialog>
    </>,
  );
  const title = screen.getByLabelText("Title");
  expect(document.activeElement).toBe(title);
  render(
    <ModalDialog overlayClassName="overlay" className="card" labelledBy="b" layer="reminder">
      <h2 id="b">Reminder</h2>
      <button type="button">Set Time</button>
    </ModalDialog>,
  );
  expect(document.activeElement).toBe(title);
});
