// Where the window is while it is a layer surface on Wayland's top layer
// (above ordinary windows, below full-screen ones and the lock screen).
// The compositor places a layer surface by its anchors and its margins on
// one output and never moves it itself, so positions, centring, maximising
// and the pointer's moves and resizes all become margins set here. Its size
// is the window's size request (a layer surface takes no other).
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <optional>

#include "shell/layer_geometry.h"
#include "shell/shell.h"
#include "shell/wayland/relative_pointer.h"

namespace quorvelle::shell::wayland {

class LayerPlacement {
 public:
  LayerPlacement() = default;
  LayerPlacement(const LayerPlacement&) = delete;
  LayerPlacement& operator=(const LayerPlacement&) = delete;
  ~LayerPlacement();

  // Makes `window`, not yet realised, a top-layer surface of the given size,
  // placed as this says (the size and place are kept while the window is
  // an ordinary one). Keyboard focus comes on demand: when the user
  // clicks into it, never taken from another window by itself.
  void adopt(GtkWindow* window, int width, int height);
  // The window is no longer a layer surface; its place is kept for when one
  // is adopted again.
  void release();
  bool adopted() const { return window_ != nullptr; }

  // The top-left corner, logical desktop coordinates.
  Point position() const;
  Size size() const;
  void resize(int width, int height);
  // Keeps the window whole on the output that holds the point.
  void move_to(int x, int y);
  void center();
  void set_maximized(bool maximized);
  bool maximized() const { return maximized_; }

  // Pointer drags: the compositor has no move or resize of its own for a
  // layer surface. A drag starts only while the primary button is held and
  // follows the pointer until it is released. The press is noted as it
  // comes: the page asks for the move a moment later.
  void note_press(double surface_x, double surface_y);
  void note_release();
  void begin_move();
  void begin_resize(GdkWindowEdge edge, int min_width, int min_height);
  // True while a drag takes the pointer's motion.
  bool follow_pointer(double surface_x, double surface_y);
  bool dragging() const { return drag_.has_value(); }

 private:
  // Where the pointer is, in the drag's terms: its total relative motion
  // where the compositor reports it, else its desktop coordinates.
  struct PointerMark {
    double x = 0, y = 0;
  };
  struct Drag {
    std::optional<ResizeEdge> edge;  // none: a move
    PointerMark start;
    LayerBox box;
    int min_width = 0, min_height = 0;
  };

  GdkMonitor* monitor() const;
  GdkRectangle output_area() const;
  std::optional<Drag> start_drag() const;
  void apply();
  void commit_now();
  void drag_to(const PointerMark& mark);
  static void on_relative_motion(void* data);

  GtkWindow* window_ = nullptr;
  // The output it is on; null until one is chosen (then the first).
  GdkMonitor* monitor_ = nullptr;
  // Margins from the output's top-left corner, and the size when not
  // maximised.
  LayerBox box_;
  bool maximized_ = false;
  std::optional<Drag> drag_;
  // Where the primary button went down, while it is held.
  std::optional<PointerMark> press_;
  std::unique_ptr<RelativePointer> relative_;
};

}  // namespace quorvelle::shell::wayland
