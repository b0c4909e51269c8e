/*
 * Hides a window's content on an unmap-event that GTK's own mapped state doesn't reflect, and
 * shows it on the next map-event. attach() moves both handlers between windows, and the destructor
 * detaches by attaching nullptr. The unmap handler leaves the content and its focus state for the
 * map handler.
 */
#include "shell/gtk/unmapped_window_watch.h"

namespace quorvelle::shell::gtk {

UnmappedWindowWatch::~UnmappedWindowWatch() { attach(nullptr); }

void UnmappedWindowWatch::attach(GtkWindow* window) {
  if (window_ != nullptr) {
    g_signal_handler_disconnect(window_, unmap_handler_);
    g_signal_handler_disconnect(window_, map_handler_);
    // Must go before window_ changes, as GTK would otherwise write through its address later.
    g_object_remove_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
  }
  window_ = window;
  unmapped_content_ = nullptr;
  if (window == nullptr) return;
  // A window destroyed first nulls window_, so the next attach skips the disconnects.
  g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
  unmap_handler_ = g_signal_connect(window, "unmap-event", G_CALLBACK(on_unmap), this);
  map_handler_ = g_signal_connect(window, "map-event", G_CALLBACK(on_map), this);
}

gboolean UnmappedWindowWatch::on_unmap(GtkWidget* window, GdkEvent*, gpointer data) {
  auto* self = static_cast<UnmappedWindowWatch*>(data);
  // The program's own hide unmaps the widgets before the window.
  if (!gtk_widget_get_mapped(window)) return FALSE;
  GtkWidget* content = gtk_bin_get_child(GTK_BIN(window));
  // A repeated unmap stops here and keeps the focus noted the first time.
  if (content == nullptr || !gtk_widget_get_child_visible(content)) return FALSE;
  // Read before hiding, which takes the focus away.
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
  self->content_had_focus_ =
      focus != nullptr && (focus == content || gtk_widget_is_ancestor(focus, content));
  self->unmapped_content_ = content;
  // Unmaps the content while the window stays mapped for GTK; its size and
  // allocation stay as they are.
  gtk_widget_set_child_visible(content, FALSE);
  return FALSE;
}

gboolean UnmappedWindowWatch::on_map(GtkWidget* window, GdkEvent*, gpointer data) {
  auto* self = static_cast<UnmappedWindowWatch*>(data);
  GtkWidget* content = self->unmapped_content_;
  self->unmapped_content_ = nullptr;
  // Only compared until it proves to be the window's present child.
  if (content == nullptr || gtk_bin_get_child(GTK_BIN(window)) != content) return FALSE;
  gtk_widget_set_child_visible(content, TRUE);
  if (self->content_had_focus_) gtk_widget_grab_focus(content);
  return FALSE;
}

}  // namespace quorvelle::shell::gtk
