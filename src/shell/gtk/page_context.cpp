#include "shell/gtk/page_context.h"

#include "shell/gtk/automation.h"
#include "shell/gtk/memory_pressure.h"
#include "shell/gtk/page_scheme.h"
#include "version.h"

namespace quorvelle::shell::gtk {
namespace {

using ViewForAutomation = std::function<WebKitWebView*()>;

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
  return (*static_cast<ViewForAutomation*>(data))();
}

void on_automation_started(WebKitWebContext* context, WebKitAutomationSession* session, gpointer) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "quorvelle");
  webkit_application_info_set_version(info, kAppVersionMajor, kAppVersionMinor, kAppVersionPatch);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view),
                   g_object_get_data(G_OBJECT(context), "quorvelle-view"));
}

// The test build only: lets WebKitWebDriver drive the main web view.
void allow_automation(WebKitWebContext* context, ViewForAutomation view) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_object_set_data_full(G_OBJECT(context), "quorvelle-view",
                         new ViewForAutomation(std::move(view)),
                         [](gpointer data) { delete static_cast<ViewForAutomation*>(data); });
  g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), nullptr);
}

}  // namespace

WebKitWebContext* new_page_context(std::function<WebKitWebView*()> view) {
  // Should WebKit ever paint through OpenGL (the page itself is painted
  // directly, see SeeThroughPainter), it paints on the CPU: for one small
  // page as fast as OpenGL and, without a GPU, some 40 MiB lighter. A value
  // set by the user stands.
  g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
  // The page runs a few milliseconds of script a second; compiling it to
  // machine code cost more than it saved (measured at rest: a quarter of the
  // CPU and some 10 MiB), so the engine interprets it. Set before any engine
  // starts, here or in the page's process; a value set by the user stands.
  g_setenv("JSC_useJIT", "0", FALSE);
  // The engine marks its heap with a thread for each core (up to eight);
  // for a heap of a few MiB, collected now and then at rest, waking and
  // parking the helpers cost more than the marking (at rest in the main
  // view, a third of the page's CPU on a machine of many cores). One marker.
  g_setenv("JSC_numberOfGCMarkers", "1", FALSE);
  // WebKit's watch over the whole machine's memory reads /proc/meminfo one
  // byte a syscall, some 4 ms a look, as often as once a second: at rest
  // with the window minimised it was up to 0.23 % of a core of the 0.30 %.
  // The page's own process still watches itself against the limit below
  // and gives memory back. A value set by the user stands.
  g_setenv("WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR", "1", FALSE);

  // The built-in page needs no website data: nothing of WebKit's (HSTS
  // lists, storage, caches) is written to disk.
  g_autoptr(WebKitWebsiteDataManager) data_manager = webkit_website_data_manager_new_ephemeral();
  WebKitMemoryPressureSettings* pressure = memory_pressure_settings();
  auto* context =
      WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data_manager,
                                      "memory-pressure-settings", pressure, nullptr));
  webkit_memory_pressure_settings_free(pressure);
  register_page_scheme(context);
  if (automation_allowed()) allow_automation(context, std::move(view));
  return context;
}

}  // namespace quorvelle::shell::gtk
