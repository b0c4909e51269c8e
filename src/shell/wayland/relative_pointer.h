// The pointer's own movement, as the compositor reports it to a client
// (zwp_relative_pointer_v1): a layer surface follows the pointer by it,
// since where the pointer is over a surface that moves under it is read
// differently from one compositor to the next while a button is held.
#pragma once

#include <gdk/gdk.h>

#include <cstdint>
#include <memory>

struct wl_registry;
struct zwp_relative_pointer_manager_v1;
struct zwp_relative_pointer_v1;

namespace quorvelle::shell::wayland {

class RelativePointer {
 public:
  // Null where the display isn't Wayland or the compositor offers none.
  static std::unique_ptr<RelativePointer> create(GdkDisplay* display);
  RelativePointer(const RelativePointer&) = delete;
  RelativePointer& operator=(const RelativePointer&) = delete;
  ~RelativePointer();

  // Every movement since the start, logical pixels.
  double total_x() const { return total_x_; }
  double total_y() const { return total_y_; }
  // Called after each movement.
  void on_motion(void (*notify)(void* data), void* data) {
    notify_ = notify;
    notify_data_ = data;
  }

 private:
  RelativePointer() = default;
  // wl_fixed_t is an int32_t.
  static void handle_motion(void* data, zwp_relative_pointer_v1*, uint32_t, uint32_t, int32_t dx,
                            int32_t dy, int32_t, int32_t);

  zwp_relative_pointer_manager_v1* manager_ = nullptr;
  zwp_relative_pointer_v1* pointer_ = nullptr;
  double total_x_ = 0;
  double total_y_ = 0;
  void (*notify_)(void* data) = nullptr;
  void* notify_data_ = nullptr;
};

}  // namespace quorvelle::shell::wayland
