// Shows the desktop through the page's transparent parts while the page is
// painted directly, without compositing it through OpenGL.
//
// Painting directly, WebKitGTK 2.50 lays each update of the page over the
// pixels its backing store already holds: a part that turns transparent
// keeps what it showed, and a translucent part repainted (the spotlight's
// running time) deepens each time. Only a backing store of a new size
// starts clear. So while the desktop is to show through, after each update
// the view is made one pixel shorter, or given that pixel back, and the page
// is painted whole into the new store. The window meanwhile shows the last
// clean picture, kept here, never the update laid over the old pixels; the
// row the shorter view leaves uncovered shows that picture's last row. The
// page keeps its layout's height through the change, so nothing moves.
//
// The running time alone is cheaper: the page paints it on a key (see
// clock_key.h), and an update that changed only the time is taken from the
// store without a new one.
#pragma once
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>

#include "shell/clock_key.h"

namespace quorvelle::shell::gtk {

class SeeThroughPainter {
 public:
  explicit SeeThroughPainter(WebKitWebView* view);
  ~SeeThroughPainter();
  SeeThroughPainter(const SeeThroughPainter&) = delete;
  SeeThroughPainter& operator=(const SeeThroughPainter&) = delete;

  // The toplevel the view is in, now and after the view moves to another.
  void attach(GtkWindow* window);
  // Main thread only.
  void set_enabled(bool enabled);
  // Where the page paints the spotlight's running time on its key, or
  // nullopt; forgotten when the painter is turned off. Main thread only.
  void set_clock_key(const std::optional<ClockKey>& key);

 private:
  static gboolean on_view_draw(GtkWidget* widget, cairo_t* cr, gpointer data);
  static void on_view_allocate(GtkWidget* widget, GdkRectangle* allocation, gpointer data);
  static gboolean on_window_draw(GtkWidget* widget, cairo_t* cr, gpointer data);
  enum class Draw { kOldStore, kNewStore, kUpdate };
  Draw classify_draw(cairo_t* cr);
  void keep_picture(GtkWidget* view);
  // After a new store: what lies behind the time, and the time as painted
  // over it in place of the key.
  void unkey_picture();
  // An update within what the page repaints for the time, taken from the
  // store into the picture; false if it may hold more than the time.
  bool take_clock_update(GtkWidget* view, cairo_t* cr);
  void request_fresh_store();
  void drop_picture();

  WebKitWebView* view_;
  GtkWindow* window_ = nullptr;
  gulong window_draw_handler_ = 0;
  bool enabled_ = false;
  // The last picture of the page painted whole into a new store, in the
  // view's coordinates, as tall as the view with its row given back.
  cairo_surface_t* picture_ = nullptr;
  int picture_width_ = 0;
  int picture_height_ = 0;
  int picture_scale_ = 1;
  // Draws still to come after the view's last resize: 2, the old store's
  // and the new one's; 1, the new one's.
  int draws_of_new_store_ = 0;
  guint second_draw_timer_ = 0;
  int view_width_ = 0;
  int view_height_ = 0;
  // Whether the view is one pixel shorter than the window now, and whether
  // its next resize is that pixel moving.
  bool shortened_ = false;
  bool pixel_moved_ = false;
  // The view is to have its full height again once a clean picture is kept:
  // the picture's last row, and the page's layout, come from a store of it.
  bool wants_full_row_ = false;
  guint fresh_store_source_ = 0;
  std::optional<ClockKey> clock_key_;
  // From the last clean picture: what lies behind the time, and which of
  // its pixels lie on the key.
  struct CleanKey {
    Pixel behind;
    KeyedPixels pixels;
  };
  std::optional<CleanKey> clean_key_;
};

}  // namespace quorvelle::shell::gtk
