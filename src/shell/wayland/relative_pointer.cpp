/*
 * Adds up the relative motion the compositor sends for the seat's pointer and tells one callback
 * after each movement. Creation first finds the manager global through a private registry round
 * trip, then asks it for a relative pointer whose events arrive with GDK's. A drag takes the
 * difference between two totals, so the totals are never reset.
 */
#include "shell/wayland/relative_pointer.h"

#include <gdk/gdkwayland.h>
#include <wayland-client.h>

#include <cstring>

#include "relative-pointer-unstable-v1-client-protocol.h"

namespace quorvelle::shell::wayland {
namespace {

struct Found {
  wl_registry* registry = nullptr;
  zwp_relative_pointer_manager_v1* manager = nullptr;
};

void on_global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  if (std::strcmp(interface, zwp_relative_pointer_manager_v1_interface.name) != 0) return;
  static_cast<Found*>(data)->manager = static_cast<zwp_relative_pointer_manager_v1*>(
      wl_registry_bind(registry, name, &zwp_relative_pointer_manager_v1_interface, 1));
}

void on_global_remove(void*, wl_registry*, uint32_t) {}

}  // namespace

std::unique_ptr<RelativePointer> RelativePointer::create(GdkDisplay* display) {
  if (display == nullptr || !GDK_IS_WAYLAND_DISPLAY(display)) return nullptr;
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* device = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
  wl_pointer* wayland_pointer =
      device != nullptr ? gdk_wayland_device_get_wl_pointer(device) : nullptr;
  // A seat may have no pointer yet; LayerPlacement::note_press tries again at the next press.
  if (wayland_pointer == nullptr) return nullptr;

  // The registry is asked on a queue of its own, so that GDK's events wait
  // for GDK.
  wl_display* wayland = gdk_wayland_display_get_wl_display(display);
  wl_event_queue* queue = wl_display_create_queue(wayland);
  // A new proxy inherits its parent's queue. Setting the queue on a wrapper puts the registry
  // there from its creation, while the display proxy GDK shares keeps its own.
  auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(wayland));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), queue);
  Found found;
  found.registry = wl_display_get_registry(wrapped);
  static const wl_registry_listener listener{on_global, on_global_remove};
  wl_registry_add_listener(found.registry, &listener, &found);
  // Dispatches this queue alone; on_global fills in `found.manager` before it returns.
  wl_display_roundtrip_queue(wayland, queue);
  wl_registry_destroy(found.registry);
  wl_proxy_wrapper_destroy(wrapped);
  wl_event_queue_destroy(queue);
  if (found.manager == nullptr) return nullptr;

  std::unique_ptr<RelativePointer> pointer(new RelativePointer);
  pointer->manager_ = found.manager;
  // Its events go with GDK's own, in order.
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(found.manager), nullptr);
  pointer->pointer_ =
      zwp_relative_pointer_manager_v1_get_relative_pointer(found.manager, wayland_pointer);
  static const zwp_relative_pointer_v1_listener motion{handle_motion};
  // The listener keeps the raw address, which stays valid when the unique_ptr is moved, as the
  // object itself stays on the heap.
  zwp_relative_pointer_v1_add_listener(pointer->pointer_, &motion, pointer.get());
  return pointer;
}

RelativePointer::~RelativePointer() {
  if (pointer_ != nullptr) zwp_relative_pointer_v1_destroy(pointer_);
  if (manager_ != nullptr) zwp_relative_pointer_manager_v1_destroy(manager_);
}

void RelativePointer::handle_motion(void* data, zwp_relative_pointer_v1*, uint32_t, uint32_t,
                                    wl_fixed_t dx, wl_fixed_t dy, wl_fixed_t, wl_fixed_t) {
  auto* self = static_cast<RelativePointer*>(data);
  // Fixed point with 8 fractional bits: a dx of 384 adds 1.5. Both totals are updated before the
  // callback, which reads them.
  self->total_x_ += wl_fixed_to_double(dx);
  self->total_y_ += wl_fixed_to_double(dy);
  if (self->notify_ != nullptr) self->notify_(self->notify_data_);
}

}  // namespace quorvelle::shell::wayland
