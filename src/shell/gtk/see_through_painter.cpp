#include "shell/gtk/see_through_painter.h"

#include <cmath>
#include <cstdlib>

namespace quorvelle::shell::gtk {

// The view is held; the window may go first (see attach).
SeeThroughPainter::SeeThroughPainter(WebKitWebView* view)
    : view_(WEBKIT_WEB_VIEW(g_object_ref(view))) {
  g_signal_connect(view_, "draw", G_CALLBACK(on_view_draw), this);
  g_signal_connect(view_, "size-allocate", G_CALLBACK(on_view_allocate), this);
}

SeeThroughPainter::~SeeThroughPainter() {
  if (fresh_store_source_ != 0) g_source_remove(fresh_store_source_);
  if (second_draw_timer_ != 0) g_source_remove(second_draw_timer_);
  g_signal_handlers_disconnect_by_data(view_, this);
  attach(nullptr);
  drop_picture();
  g_object_unref(view_);
}

void SeeThroughPainter::attach(GtkWindow* window) {
  if (window_ != nullptr) {
    g_signal_handler_disconnect(window_, window_draw_handler_);
    g_object_remove_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
  }
  window_ = window;
  window_draw_handler_ = 0;
  if (window == nullptr) return;
  g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
  window_draw_handler_ = g_signal_connect(window, "draw", G_CALLBACK(on_window_draw), this);
}

void SeeThroughPainter::set_enabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  if (enabled) {
    // What the store holds now was painted for an opaque page.
    wants_full_row_ = true;
    request_fresh_store();
    return;
  }
  if (fresh_store_source_ != 0) g_source_remove(fresh_store_source_);
  fresh_store_source_ = 0;
  clock_key_.reset();
  clean_key_.reset();
  if (shortened_) {
    shortened_ = false;
    gtk_widget_set_margin_bottom(GTK_WIDGET(view_), 0);
  }
  drop_picture();
  gtk_widget_queue_draw(GTK_WIDGET(view_));
}

void SeeThroughPainter::set_clock_key(const std::optional<ClockKey>& key) {
  clock_key_ = key;
  clean_key_.reset();
  // What lies behind the time is read again from a clean picture.
  if (enabled_ && key) request_fresh_store();
}

void SeeThroughPainter::on_view_allocate(GtkWidget*, GdkRectangle* allocation, gpointer data) {
  auto* self = static_cast<SeeThroughPainter*>(data);
  if (allocation->width == self->view_width_ && allocation->height == self->view_height_) return;
  const bool own_pixel = self->pixel_moved_ && allocation->width == self->view_width_ &&
                         std::abs(allocation->height - self->view_height_) == 1;
  self->pixel_moved_ = false;
  // The window itself resized: had it found the view a pixel short, the
  // page would hold its layout at that height. The view gets it back.
  if (!own_pixel) self->wants_full_row_ = true;
  self->view_width_ = allocation->width;
  self->view_height_ = allocation->height;
  self->draws_of_new_store_ = 2;
}

gboolean SeeThroughPainter::on_view_draw(GtkWidget* widget, cairo_t* cr, gpointer data) {
  auto* self = static_cast<SeeThroughPainter*>(data);
  if (!self->enabled_) return FALSE;
  switch (self->classify_draw(cr)) {
    case Draw::kOldStore:
      break;
    case Draw::kNewStore:
      self->keep_picture(widget);
      self->unkey_picture();
      // The first clean picture after the page turned transparent may be of
      // the shorter view; its last row comes with the next one.
      // With the time keyed the view rests at its full height: a new
      // store is seldom needed then, and the shorter view's row would wait
      // for it.
      if (!self->shortened_) {
        self->wants_full_row_ = false;
      } else if (self->wants_full_row_ || self->clock_key_) {
        self->request_fresh_store();
      }
      break;
    case Draw::kUpdate:
      if (self->take_clock_update(widget, cr)) break;
      // Not shown: the page is painted afresh.
      self->request_fresh_store();
      break;
  }
  if (self->picture_ == nullptr) return FALSE;
  cairo_set_source_surface(cr, self->picture_, 0, 0);
  cairo_paint(cr);
  return TRUE;
}

gboolean SeeThroughPainter::on_window_draw(GtkWidget* widget, cairo_t* cr, gpointer data) {
  auto* self = static_cast<SeeThroughPainter*>(data);
  if (!self->enabled_ || !self->shortened_ || self->picture_ == nullptr) return FALSE;
  GtkWidget* view = GTK_WIDGET(self->view_);
  int x = 0, y = 0;
  if (!gtk_widget_translate_coordinates(view, widget, 0, 0, &x, &y)) return FALSE;
  const int row = gtk_widget_get_allocated_height(view);
  cairo_save(cr);
  cairo_rectangle(cr, x, y + row, self->picture_width_, self->picture_height_ - row);
  cairo_clip(cr);
  cairo_set_source_surface(cr, self->picture_, x, y);
  cairo_paint(cr);
  cairo_restore(cr);
  return FALSE;
}

// After a resize the view is drawn at once, from the old store, and again
// whole once WebKit has the page painted into a new one. Should both come
// in one draw, no second comes: a moment later the view is drawn again,
// from the new store. Any other draw shows an update laid over the store.
constexpr guint kSecondDrawWaitMs = 50;

SeeThroughPainter::Draw SeeThroughPainter::classify_draw(cairo_t* cr) {
  if (draws_of_new_store_ == 2) {
    draws_of_new_store_ = 1;
    if (second_draw_timer_ != 0) g_source_remove(second_draw_timer_);
    second_draw_timer_ = g_timeout_add(
        kSecondDrawWaitMs,
        [](gpointer data) -> gboolean {
          auto* self = static_cast<SeeThroughPainter*>(data);
          self->second_draw_timer_ = 0;
          if (self->draws_of_new_store_ == 1) gtk_widget_queue_draw(GTK_WIDGET(self->view_));
          return G_SOURCE_REMOVE;
        },
        this);
    return Draw::kOldStore;
  }
  if (draws_of_new_store_ == 0) return Draw::kUpdate;
  draws_of_new_store_ = 0;
  if (second_draw_timer_ != 0) g_source_remove(second_draw_timer_);
  second_draw_timer_ = 0;
  GdkRectangle clip;
  const bool whole = gdk_cairo_get_clip_rectangle(cr, &clip) && clip.x <= 0 && clip.y <= 0 &&
                     clip.width >= view_width_ && clip.height >= view_height_;
  return whole ? Draw::kNewStore : Draw::kUpdate;
}

void SeeThroughPainter::keep_picture(GtkWidget* view) {
  const int width = gtk_widget_get_allocated_width(view);
  const int height = gtk_widget_get_allocated_height(view);
  const int full_height = height + (shortened_ ? 1 : 0);
  const int scale = gtk_widget_get_scale_factor(view);
  if (picture_ == nullptr || picture_width_ != width || picture_height_ != full_height ||
      picture_scale_ != scale) {
    drop_picture();
    picture_ =
        gdk_window_create_similar_image_surface(gtk_widget_get_window(view), CAIRO_FORMAT_ARGB32,
                                                width * scale, full_height * scale, scale);
    picture_width_ = width;
    picture_height_ = full_height;
    picture_scale_ = scale;
  }
  cairo_t* cr = cairo_create(picture_);
  cairo_rectangle(cr, 0, 0, width, height);
  cairo_clip(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  GTK_WIDGET_GET_CLASS(view)->draw(view, cr);
  cairo_destroy(cr);
}

namespace {

PixelRows rows_of(cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  return {cairo_image_surface_get_data(surface), cairo_image_surface_get_stride(surface),
          cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface)};
}

// Whether every pixel of `inside` is opaque, in `rows` that begin at
// `origin`: wholly on the key they are; one that isn't means the page
// doesn't paint the key there (not yet, or no longer, or elsewhere).
bool on_key(const PixelRows& rows, const ScreenRect& inside, int origin_x, int origin_y) {
  if (inside.width <= 0 || inside.height <= 0) return false;
  for (int y = inside.y; y < inside.y + inside.height; ++y) {
    for (int x = inside.x; x < inside.x + inside.width; ++x) {
      if (!rows.holds(x - origin_x, y - origin_y) || !opaque(rows.at(x - origin_x, y - origin_y))) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

void SeeThroughPainter::unkey_picture() {
  clean_key_.reset();
  if (!clock_key_ || picture_ == nullptr) return;
  PixelRows picture = rows_of(picture_);
  const int scale = picture_scale_;
  const int behind_x = static_cast<int>(std::lround(clock_key_->behind_x * scale));
  const int behind_y = static_cast<int>(std::lround(clock_key_->behind_y * scale));
  // Not painted yet, or the page moved it and the host is yet to hear:
  // nothing there is the time on its key, and the picture stays as painted.
  if (!picture.holds(behind_x, behind_y) ||
      !on_key(picture, pixels_inside(clock_key_->clock, scale), 0, 0)) {
    return;
  }
  const Pixel behind = picture.at(behind_x, behind_y);
  clean_key_ = CleanKey{
      behind,
      shell::unkey_picture(picture, pixels_touched(clock_key_->clock, scale), *clock_key_, behind)};
  cairo_surface_mark_dirty(picture_);
}

bool SeeThroughPainter::take_clock_update(GtkWidget* view, cairo_t* cr) {
  if (!clock_key_ || !clean_key_ || picture_ == nullptr) return false;
  GdkRectangle clip;
  if (!gdk_cairo_get_clip_rectangle(cr, &clip)) return false;
  // WebKit rounds what it repaints out to whole pixels, and a pixel more.
  constexpr int kSlack = 2;
  ScreenRect changes = pixels_touched(clock_key_->changes, 1);
  changes = {changes.x - kSlack, changes.y - kSlack, changes.width + 2 * kSlack,
             changes.height + 2 * kSlack};
  if (!contains(changes, {clip.x, clip.y, clip.width, clip.height})) return false;
  // The time's pixels from the store, drawn on nothing.
  const int scale = picture_scale_;
  const ScreenRect& area = clean_key_->pixels.area;
  if (area.width <= 0 || area.height <= 0) return false;
  cairo_surface_t* taken = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, area.width, area.height);
  cairo_surface_set_device_scale(taken, scale, scale);
  cairo_t* into = cairo_create(taken);
  cairo_translate(into, -static_cast<double>(area.x) / scale, -static_cast<double>(area.y) / scale);
  GTK_WIDGET_GET_CLASS(view)->draw(view, into);
  cairo_destroy(into);
  PixelRows store = rows_of(taken);
  const bool keyed = on_key(store, pixels_inside(clock_key_->clock, scale), area.x, area.y);
  if (keyed) {
    unkey_update(rows_of(picture_), clean_key_->pixels, store, *clock_key_, clean_key_->behind);
    cairo_surface_mark_dirty(picture_);
  }
  cairo_surface_destroy(taken);
  return keyed;
}

// One pixel off the view's height, or back: WebKit then paints the whole
// page into a new, clear store.
void SeeThroughPainter::request_fresh_store() {
  if (fresh_store_source_ != 0) return;
  fresh_store_source_ = g_idle_add(
      [](gpointer data) -> gboolean {
        auto* self = static_cast<SeeThroughPainter*>(data);
        self->fresh_store_source_ = 0;
        if (!self->enabled_) return G_SOURCE_REMOVE;
        self->shortened_ = !self->shortened_;
        self->pixel_moved_ = true;
        gtk_widget_set_margin_bottom(GTK_WIDGET(self->view_), self->shortened_ ? 1 : 0);
        return G_SOURCE_REMOVE;
      },
      this);
}

void SeeThroughPainter::drop_picture() {
  if (picture_ != nullptr) cairo_surface_destroy(picture_);
  picture_ = nullptr;
  picture_width_ = picture_height_ = 0;
}

}  // namespace quorvelle::shell::gtk
