// The GTK 3 + WebKitGTK backend of the shell.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <csignal>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "automation.h"
#include "away_sources.h"
#include "bridge/page_call.h"
#include "command_line_service.h"
#include "contract.h"
#include "i18n/translations.h"
#include "layer_shell_probe.h"
#include "main_thread.h"
#include "main_window.h"
#include "page_scheme.h"
#include "shell/display_choice.h"
#include "shell/shell.h"
#include "shell/view_restarts.h"
#include "status_service.h"
#include "theme_sound.h"
#include "tray_icon.h"

namespace quorvelle::shell {
namespace gtk {
namespace {

// The application action that every notification button activates, with
// the host's action name and target as its parameter.
constexpr const char* kNotificationAction = "notification-action";
constexpr const char* kNotificationActionDetailed = "app.notification-action";
// The web process ending this often means it would only end again.

bool names_display(const char* variable) {
  const char* value = g_getenv(variable);
  return value != nullptr && *value != 0;
}

// The session's offer, asked of the compositor only where it matters.
DisplayPath choose_display() {
  Result<std::optional<DisplayPath>> forced =
      read_forced_backend(g_getenv(std::string(kBackendVariable).c_str()));
  if (!forced) g_printerr("%s\n", forced.failure().text.c_str());
  const std::optional<DisplayPath> asked = forced ? forced.value() : std::nullopt;
  DisplayOffer offer;
  offer.wayland = names_display("WAYLAND_DISPLAY");
  offer.x11 = names_display("DISPLAY");
  if (asked != DisplayPath::kX11 && (offer.wayland || asked)) {
    offer.layer_shell = compositor_offers_layer_shell();
  }
  return choose_display_path(asked, offer);
}

// One page call's answer, sent on the main thread as the envelope's text
// (parsed by the page: never built as objects here, on the main thread, in
// this process's heap). The reply and its context are held until then.
std::shared_ptr<bridge::AnswerOnce> answer_on_main(WebKitScriptMessageReply* reply,
                                                   JSCContext* context) {
  struct Held {
    WebKitScriptMessageReply* reply;
    JSCContext* context;
    ~Held() {
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    }
  };
  auto held = std::make_shared<Held>(
      Held{webkit_script_message_reply_ref(reply), JSC_CONTEXT(g_object_ref(context))});
  return bridge::AnswerOnce::create([held](std::string envelope) {
    (void)run_on_main([held, envelope = std::move(envelope)] {
      g_autoptr(JSCValue) value = jsc_value_new_string(held->context, envelope.c_str());
      webkit_script_message_reply_return_value(held->reply, value);
    });
  });
}

std::optional<std::string> string_property(JSCValue* message, const char* name) {
  JSCValue* property = jsc_value_object_get_property(message, name);
  std::optional<std::string> text;
  if (property != nullptr && jsc_value_is_string(property)) {
    char* chars = jsc_value_to_string(property);
    text = chars;
    g_free(chars);
  }
  if (property != nullptr) g_object_unref(property);
  return text;
}

// A page call: {kind: "command" | "window", name: text, args: JSON text}.
std::optional<bridge::PageCall> read_call(JSCValue* message) {
  if (!jsc_value_is_object(message)) return std::nullopt;
  return bridge::read_page_call(string_property(message, "kind"), string_property(message, "name"),
                                string_property(message, "args"));
}

class GtkShell final : public Shell {
 public:
  explicit GtkShell(ShellSettings settings) : settings_(std::move(settings)) {}

  ~GtkShell() override {
    if (application_ != nullptr) g_object_unref(application_);
  }

  Status show_notification(const Notification& notification) override {
    if (application_ == nullptr || g_application_get_dbus_connection(application_) == nullptr) {
      return Failure{"Failed to show a notification", "no session bus"};
    }
    return run_on_main([this, notification] {
      GNotification* shown = g_notification_new(notification.title.c_str());
      g_notification_set_body(shown, notification.body.c_str());
      GIcon* icon = g_themed_icon_new(settings_.desktopId.c_str());
      g_notification_set_icon(shown, icon);
      g_object_unref(icon);
      g_notification_set_priority(shown, notification.urgent ? G_NOTIFICATION_PRIORITY_URGENT
                                                             : G_NOTIFICATION_PRIORITY_NORMAL);
      for (const NotificationButton& button : notification.buttons) {
        g_notification_add_button_with_target(shown, button.label.c_str(),
                                              kNotificationActionDetailed, "(ss)",
                                              button.action.c_str(), button.target.c_str());
      }
      if (!notification.defaultAction.empty()) {
        g_notification_set_default_action_and_target(shown, kNotificationActionDetailed, "(ss)",
                                                     notification.defaultAction.c_str(), "");
      }
      g_application_send_notification(application_, notification.id.c_str(), shown);
      g_object_unref(shown);
    });
  }

  Status play_sound(std::string_view event_id, std::string_view description) override {
    Status posted =
        run_on_main([this, event = std::string(event_id), description = std::string(description)] {
          if (Status played = play_theme_sound(settings_.desktopId, event, description); !played) {
            g_printerr("%s: %s\n", played.failure().text.c_str(), played.failure().cause.c_str());
          }
        });
    return posted;
  }

  Result<RunEnd> run(const AppConfig& config) override {
    mark_main_thread();
    display_path_ = choose_display();
    gdk_set_allowed_backends(gdk_backends_for(display_path_));
    // The locale was set at start, messages in C.UTF-8 rather than C so
    // that LANGUAGE counts; GTK would set it again from the environment.
    gtk_disable_setlocale();
    if (!gtk_init_check(nullptr, nullptr)) {
      return Failure{"cannot open a display (is DISPLAY or WAYLAND_DISPLAY set?)", ""};
    }
    if (display_path_ == DisplayPath::kPlainWayland) {
      g_printerr("%s\n", tr(kCannotKeepOnTop));
    }
    // The desktop matches the window to its entry and icon by this name,
    // the window class's both halves.
    const char* desktop_id =
        settings_.desktopId.empty() ? "quorvelle" : settings_.desktopId.c_str();
    g_set_prgname(desktop_id);
    gdk_set_program_class(desktop_id);
    g_set_application_name(std::string(config.identity.productName).c_str());
    config_ = &config;

    // One copy per application id: the first to register on the session
    // bus runs; a later one hands its command line to it and ends. Without
    // a bus every copy runs on its own.
    const bool unique = g_application_id_is_valid(settings_.applicationId.c_str());
    GError* error = nullptr;
    application_ = new_application(unique ? settings_.applicationId.c_str() : nullptr);
    if (unique) export_on_bus();
    if (!g_application_register(application_, nullptr, &error)) {
      // A bus that refuses the name: run all the same (the data directory's
      // lock still keeps a second copy off the files), only unfindable.
      g_printerr(
          "Quorvelle couldn't register on the session bus (%s), so a second launch "
          "won't find it\n",
          error->message);
      g_clear_error(&error);
      g_clear_object(&application_);
      application_ = new_application(nullptr);
      if (!g_application_register(application_, nullptr, &error)) {
        Failure failure{std::string("Failed to start the application: ") + error->message, ""};
        g_error_free(error);
        return failure;
      }
    }
    const bool remote = g_application_get_is_remote(application_);
    if (!remote && refused_exit_code_) return RunEnd{*refused_exit_code_, false};

    char program[] = "quorvelle";
    char* argv[] = {program, nullptr};
    const int status = g_application_run(application_, 1, argv);
    if (remote) return RunEnd{status, true};
    mark_event_loop_ended();
    return RunEnd{exit_code_.load(), false};
  }

  Window* find_window(std::string_view label) override {
    return window_ && window_->label() == label ? window_.get() : nullptr;
  }

  Status emit(std::string_view event, const Json& payload) override {
    std::string name(event);
    std::string json = payload.dump(-1, ' ', false, Json::error_handler_t::replace);
    return run_on_main([this, name = std::move(name), json = std::move(json)] {
      if (!window_ || view_given_up_) return;
      // One function text for every event, with the event as its arguments:
      // a script text of its own for each (a tick a second) would be
      // compiled and kept in the engine's code cache each time, which grew
      // the web process by megabytes an hour.
      GVariantDict arguments;
      g_variant_dict_init(&arguments, nullptr);
      g_variant_dict_insert(&arguments, "event", "s", name.c_str());
      g_variant_dict_insert(&arguments, "payload", "s", json.c_str());
      webkit_web_view_call_async_javascript_function(
          window_->web_view(), bridge::deliver_function().c_str(), -1,
          g_variant_dict_end(&arguments), nullptr, nullptr, nullptr, nullptr, nullptr);
    });
  }

  void quit(int exit_code) override {
    exit_code_ = exit_code;
    (void)run_on_main([this] { g_application_quit(application_); });
  }

  void publish_status(const std::string& status, const TrayView& view) override {
    (void)run_on_main([this, status, view] {
      if (status_) status_->publish(status);
      if (tray_) tray_->show(view);
    });
  }

  void set_tray_icon(bool enabled) override {
    (void)run_on_main([this, enabled] {
      if (tray_) tray_->set_enabled(enabled);
    });
  }

  void ready_for_sleep() override {
    (void)run_on_main([this] {
      if (away_) away_->ready_for_sleep();
    });
  }

 private:
  // The application under `id`, or one that doesn't use the bus (nullptr).
  // Registering it decides which copy runs, and starts this one (startup)
  // when it is the first.
  GApplication* new_application(const char* id) {
    GApplication* application = G_APPLICATION(gtk_application_new(
        id, id != nullptr ? G_APPLICATION_HANDLES_COMMAND_LINE : G_APPLICATION_NON_UNIQUE));
    g_signal_connect(application, "startup", G_CALLBACK(on_startup), this);
    g_signal_connect(application, "activate", G_CALLBACK(on_activate), this);
    g_signal_connect(application, "command-line", G_CALLBACK(on_command_line), this);
    g_signal_connect(application, "shutdown", G_CALLBACK(on_shutdown), this);
    GSimpleAction* action = g_simple_action_new(kNotificationAction, G_VARIANT_TYPE("(ss)"));
    g_signal_connect(action, "activate", G_CALLBACK(on_notification_action), this);
    g_action_map_add_action(G_ACTION_MAP(application), G_ACTION(action));
    g_object_unref(action);
    return application;
  }

  // This process is the running copy: the window with the page, the
  // signals that close it, and the host's start-up hook. Unless the host
  // says this copy mustn't start, when nothing is shown and the program
  // ends with the exit code it gave.
  static void on_startup(GApplication* application, gpointer data) {
    auto* shell = static_cast<GtkShell*>(data);
    if (shell->settings_.mayStartHere) {
      shell->refused_exit_code_ = shell->settings_.mayStartHere();
      if (shell->refused_exit_code_) return;
    }
    // While composited (see Window::set_see_through), paint the page's
    // tiles on the CPU: for one small page this is as fast as OpenGL and,
    // without a GPU, some 40 MiB lighter. A value set by the user stands.
    g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
    // The page runs a few milliseconds of script a second; compiling it to
    // machine code cost more than it saved (measured at rest: a quarter of
    // the CPU and some 10 MiB), so the engine interprets it. Set before any
    // engine starts, here or in the page's process; a value set by the user
    // stands.
    g_setenv("JSC_useJIT", "0", FALSE);

    // The built-in page needs no website data: nothing of WebKit's (HSTS
    // lists, storage, caches) is written to disk.
    WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new_ephemeral();
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data_manager);
    g_object_unref(data_manager);
    register_page_scheme(context);
    if (automation_allowed()) shell->enable_automation(context);

    // The page's one message channel; its end of the bridge is the page's
    // own code (ui/engine/bridge.ts), and only the built-in page may call.
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    const std::string channel(kBridgeChannel);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, channel.c_str(),
                                                                           nullptr);
    g_signal_connect(content, ("script-message-with-reply-received::" + channel).c_str(),
                     G_CALLBACK(on_page_call), shell);

    shell->window_ = std::make_unique<MainWindow>(shell->config_->mainWindow, shell->display_path_,
                                                  context, content, automation_allowed());
    shell->window_->on_each_toplevel([shell, application](GtkWindow* window) {
      // The window holds the application: the program runs while it exists.
      gtk_window_set_application(window, GTK_APPLICATION(application));
      g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), shell);
    });
    g_signal_connect(shell->window_->web_view(), "web-process-terminated",
                     G_CALLBACK(on_web_process_terminated), shell);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signal, on_signal, shell);
    shell->window_->show_and_load();
    if (shell->settings_.onStartup) shell->settings_.onStartup(*shell);
    if (shell->settings_.onAway) {
      shell->away_ = std::make_unique<AwaySources>(shell->settings_.onAway);
      shell->away_->start();
    }
    shell->start_tray_icon();
  }

  // The event loop has ended; the window still exists and can be asked
  // where it is.
  static void on_shutdown(GApplication*, gpointer data) {
    auto* shell = static_cast<GtkShell*>(data);
    if (shell->window_ && shell->settings_.onEnding) shell->settings_.onEnding(*shell->window_);
  }

  static void on_activate(GApplication*, gpointer data) {
    auto* shell = static_cast<GtkShell*>(data);
    if (shell->window_) (void)shell->window_->present();
  }

  static void on_notification_action(GSimpleAction*, GVariant* parameter, gpointer data) {
    auto* shell = static_cast<GtkShell*>(data);
    const gchar* action = nullptr;
    const gchar* target = nullptr;
    g_variant_get(parameter, "(&s&s)", &action, &target);
    if (shell->settings_.onNotificationAction)
      shell->settings_.onNotificationAction(action, target);
  }

  // A command line another process forwarded. The caller waits until the
  // last reference to `invocation` goes, then prints what was printed here
  // and ends with its exit status.
  static int on_command_line(GApplication*, GApplicationCommandLine* invocation, gpointer data) {
    auto* shell = static_cast<GtkShell*>(data);
    // This process's own start: its window is already up.
    if (!g_application_command_line_get_is_remote(invocation)) return 0;
    int argc = 0;
    gchar** argv = g_application_command_line_get_arguments(invocation, &argc);
    std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
    g_strfreev(argv);
    if (!shell->settings_.onCommandLine) {
      g_application_command_line_printerr(invocation, "%s\n",
                                          tr("This copy of Quorvelle takes no commands"));
      return 1;
    }
    g_object_ref(invocation);
    // Sent from an idle callback, never inside this handler: the handler's
    // return value would overwrite the exit status set here.
    auto answer = [invocation](CommandLineAnswer result) {
      auto* held =
          new std::pair<GApplicationCommandLine*, CommandLineAnswer>(invocation, std::move(result));
      g_idle_add(
          [](gpointer pending) -> gboolean {
            auto* item =
                static_cast<std::pair<GApplicationCommandLine*, CommandLineAnswer>*>(pending);
            if (!item->second.out.empty())
              g_application_command_line_print(item->first, "%s", item->second.out.c_str());
            if (!item->second.err.empty())
              g_application_command_line_printerr(item->first, "%s", item->second.err.c_str());
            if (item->second.final) {
              g_application_command_line_set_exit_status(item->first, item->second.exitCode);
              g_object_unref(item->first);
            }
            delete item;
            return G_SOURCE_REMOVE;
          },
          held);
    };
    shell->settings_.onCommandLine(std::move(args), std::move(answer));
    return 0;
  }

  // The page's web process ended: the page is loaded again, and loads the
  // tasks from disk as at start, unless the ends make a loop (ViewRestarts);
  // then the window says so instead.
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                        gpointer data) {
    auto* shell = static_cast<GtkShell*>(data);
    if (shell->closing_) return;  // the program is ending anyway
    const bool restart = shell->view_restarts_.ended(std::chrono::steady_clock::now());
    const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED                 ? "it crashed"
                      : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "it ran out of memory"
                                                                           : "it was ended";
    if (restart) {
      g_printerr("Quorvelle's view stopped (%s) and was restarted\n", why);
      shell->window_->reload_page();
    } else {
      g_printerr("Quorvelle's view stopped (%s) %zu times within a minute and was not restarted\n",
                 why, shell->view_restarts_.recent());
      shell->view_given_up_ = true;
      shell->window_->show_stopped_view(
          tr("Quorvelle's view keeps stopping, so it was not restarted again. Your tasks are "
             "saved: close Quorvelle and open it again."));
    }
    if (shell->settings_.onViewLost) shell->settings_.onViewLost(restart);
  }

  // The window manager's close button, Alt+F4 and the like.
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    static_cast<GtkShell*>(data)->request_close();
    return TRUE;
  }

  static gboolean on_signal(gpointer data) {
    static_cast<GtkShell*>(data)->request_close();
    return G_SOURCE_CONTINUE;
  }

  // The page saves what is waiting and then ends the program; if it doesn't
  // within the grace period (not loaded, or stuck), the program ends anyway.
  void request_close() {
    if (closing_) return;
    closing_ = true;
    (void)emit(kCloseRequestedEvent, nullptr);
    g_timeout_add(static_cast<guint>(kCloseGraceMs), on_close_grace_over, this);
  }

  static gboolean on_close_grace_over(gpointer data) {
    g_application_quit(static_cast<GtkShell*>(data)->application_);
    return G_SOURCE_REMOVE;
  }

  // Only the built-in page may talk to the host.
  bool from_page() const {
    const char* uri = webkit_web_view_get_uri(window_->web_view());
    return uri != nullptr && std::string(uri).rfind(std::string(kPageOrigin) + "/", 0) == 0;
  }

  static gboolean on_page_call(WebKitUserContentManager*, JSCValue* message,
                               WebKitScriptMessageReply* reply, gpointer data) {
    auto* shell = static_cast<GtkShell*>(data);
    auto pending = answer_on_main(reply, jsc_value_get_context(message));
    auto call = read_call(message);
    if (!call) {
      pending->answer(Failure{std::string(bridge::kMalformedCall), ""});
      return TRUE;
    }
    const std::string label = bridge::call_label(call->kind, call->name);
    if (!shell->from_page()) {
      pending->answer(Failure{label + " refused: not from the built-in page", ""});
      return TRUE;
    }
    if (!shell->settings_.onCall) {
      pending->answer(Failure{label + " not found", ""});
      return TRUE;
    }
    shell->settings_.onCall(
        call->kind, call->name, std::move(call->args), *shell->window_,
        [pending](Result<std::string> result) { pending->answer(std::move(result)); });
    return TRUE;
  }

  // The test build only: lets WebKitWebDriver drive the main web view.
  void enable_automation(WebKitWebContext* context) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), this);
  }

  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                    gpointer data) {
    auto* shell = static_cast<GtkShell*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "quorvelle");
    webkit_application_info_set_version(info, kAppVersionMajor, kAppVersionMinor, kAppVersionPatch);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), shell);
  }

  // The status and the command lines, on the connection the application
  // registers on (GIO shares one per bus), before its name is owned.
  void export_on_bus() {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus == nullptr) return;
    status_ =
        std::make_unique<StatusService>(bus, settings_.status.get, [this] { update_following(); });
    if (settings_.onCommandLine) {
      command_lines_ = std::make_unique<CommandLineService>(bus, settings_.onCommandLine);
    }
    g_object_unref(bus);
  }

  // The page pushes the status while a process or the tray icon follows it.
  void update_following() {
    const bool following = (status_ && status_->has_followers()) || (tray_ && tray_->shown());
    if (following == following_) return;
    following_ = following;
    if (settings_.status.following) settings_.status.following(following);
  }

  // The tray icon, once a tray host is on the bus (watched from now on).
  void start_tray_icon() {
    GDBusConnection* bus = g_application_get_dbus_connection(application_);
    if (bus == nullptr) return;
    TrayIcon::Hooks hooks;
    hooks.act = settings_.onTrayAction;
    hooks.showWindow = [this] {
      if (window_) (void)window_->present();
    };
    hooks.quit = [this] {
      if (window_) (void)window_->close();
    };
    hooks.shownChanged = [this] { update_following(); };
    tray_ = std::make_unique<TrayIcon>(bus, settings_.desktopId, std::move(hooks));
    tray_->set_enabled(settings_.trayIcon);
  }

  static WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
    return static_cast<GtkShell*>(data)->window_->web_view();
  }

  ShellSettings settings_;
  const AppConfig* config_ = nullptr;
  GApplication* application_ = nullptr;
  // Set when the host said this copy mustn't start.
  std::optional<int> refused_exit_code_;
  bool closing_ = false;
  // When the web process ended lately; main thread only.
  ViewRestarts view_restarts_;
  bool view_given_up_ = false;
  DisplayPath display_path_ = DisplayPath::kX11;
  std::unique_ptr<MainWindow> window_;
  // What takes the user away; main thread only.
  std::unique_ptr<AwaySources> away_;
  // Panels' reads of the status; main thread only.
  std::unique_ptr<StatusService> status_;
  std::unique_ptr<CommandLineService> command_lines_;
  std::unique_ptr<TrayIcon> tray_;
  bool following_ = false;
  std::atomic<int> exit_code_{0};
};

}  // namespace
}  // namespace gtk

std::unique_ptr<Shell> create_shell(ShellSettings settings) {
  return std::make_unique<gtk::GtkShell>(std::move(settings));
}

}  // namespace quorvelle::shell
