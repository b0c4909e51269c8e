// A window manager may unmap a window without minimising it: openbox and
// others do so with a window on another workspace. GTK still counts the
// window and its web view as mapped then, and WebKit the page as seen: the
// page would go on with each second's work and paint for nobody. So while
// the window is unmapped from outside, its content is unmapped too, and the
// page is hidden as when the window is minimised; once the window is mapped
// again, so is its content, with the keyboard focus it had.
#pragma once
#include <gtk/gtk.h>

namespace quorvelle::shell::gtk {

class UnmappedWindowWatch {
 public:
  UnmappedWindowWatch() = default;
  ~UnmappedWindowWatch();
  UnmappedWindowWatch(const UnmappedWindowWatch&) = delete;
  UnmappedWindowWatch& operator=(const UnmappedWindowWatch&) = delete;

  // The toplevel watched, now and after the content moves to another.
  void attach(GtkWindow* window);

 private:
  static gboolean on_unmap(GtkWidget* window, GdkEvent* event, gpointer data);
  static gboolean on_map(GtkWidget* window, GdkEvent* event, gpointer data);

  GtkWindow* window_ = nullptr;
  gulong unmap_handler_ = 0;
  gulong map_handler_ = 0;
  // The content unmapped here, and whether the keyboard focus was in it.
  GtkWidget* unmapped_content_ = nullptr;
  bool content_had_focus_ = false;
};

}  // namespace quorvelle::shell::gtk
