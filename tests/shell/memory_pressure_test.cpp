/*
 * Builds the memory pressure settings while GLib's log is captured, then reads the limits back
 * through WebKit's own getters.
 */
#include "shell/gtk/memory_pressure.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvelle::shell::gtk {
namespace {

// Every value is taken: WebKit refuses one out of order with a critical
// line and keeps its default.
TEST(MemoryPressure, EveryLimitIsInForceWithoutACriticalLine) {
  std::string complaints;
  // GLogFunc is a plain function pointer, so the lambda can't capture and gets the string through
  // the data pointer.
  const GLogFunc previous = g_log_set_default_handler(
      [](const gchar*, GLogLevelFlags, const gchar* message, gpointer data) {
        *static_cast<std::string*>(data) += std::string(message) + "\n";
      },
      &complaints);
  WebKitMemoryPressureSettings* settings = memory_pressure_settings();
  // Put back at once, because the handler's data points at a local that ends with this test.
  g_log_set_default_handler(previous, nullptr);
  EXPECT_EQ(complaints, "");
  EXPECT_EQ(webkit_memory_pressure_settings_get_memory_limit(settings), 80u);
  EXPECT_DOUBLE_EQ(webkit_memory_pressure_settings_get_conservative_threshold(settings), 0.5);
  EXPECT_DOUBLE_EQ(webkit_memory_pressure_settings_get_strict_threshold(settings), 0.75);
  EXPECT_DOUBLE_EQ(webkit_memory_pressure_settings_get_kill_threshold(settings), 0);
  EXPECT_DOUBLE_EQ(webkit_memory_pressure_settings_get_poll_interval(settings), 30);
  webkit_memory_pressure_settings_free(settings);
}

}  // namespace
}  // namespace quorvelle::shell::gtk
