// The shell as a GTK application: one running copy per application id, its
// start-up and end (with the page's grace to save), a web process that ends,
// and the bus services and the tray wired to the host's delegate.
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

#include "bridge/page_call.h"
#include "contract.h"
#include "i18n/translations.h"
#include "shell/bus/away_sources.h"
#include "shell/bus/command_line_service.h"
#include "shell/bus/status_service.h"
#include "shell/bus/tray_icon.h"
#include "shell/display_choice.h"
#include "shell/gtk/automation.h"
#include "shell/gtk/cover_watch.h"
#include "shell/gtk/display.h"
#include "shell/gtk/folder_watch.h"
#include "shell/gtk/forwarded_command_line.h"
#include "shell/gtk/main_thread.h"
#include "shell/gtk/main_window.h"
#include "shell/gtk/notifications.h"
#include "shell/gtk/page_channel.h"
#include "shell/gtk/page_context.h"
#include "shell/gtk/theme_sound.h"
#include "shell/shell.h"
#include "shell/view_restarts.h"

namespace quorvelle::shell {
namespace gtk {
namespace {

class GtkShell final : public Shell {
 public:
  explicit GtkShell(ShellSettings settings) : settings_(std::move(settings)) {}

  ~GtkShell() override {
    if (application_ != nullptr) g_object_unref(application_);
  }

  Status show_notification(const Notification& notification) override {
    return send_notification(application_, settings_.desktopId, notification);
  }

  Status withdraw_notification(const std::string& id) override {
    if (application_ == nullptr)
      return Failure{"Failed to withdraw a notification", "no application"};
    return run_on_main(
        [this, id] { g_application_withdraw_notification(application_, id.c_str()); });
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
      if (window_ && !view_given_up_) deliver_event(window_->web_view(), name, json);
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

  void watch_folder(const std::string& folder, std::function<void()> changed) override {
    (void)run_on_main([this, folder, changed = std::move(changed)]() mutable {
      folder_watch_.watch(folder, std::move(changed));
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
    add_notification_action(application,
                            [this](const std::string& action, const std::string& target) {
                              settings_.delegate->notification_action(action, target);
                            });
    return application;
  }

  // This process is the running copy: the window with the page, the
  // signals that close it, and the host's start-up hook. Unless the host
  // says this copy mustn't start, when nothing is shown and the program
  // ends with the exit code it gave.
  static void on_startup(GApplication* application, gpointer data) {
    auto* shell = static_cast<GtkShell*>(data);
    shell->refused_exit_code_ = shell->settings_.delegate->may_start_here();
    if (shell->refused_exit_code_) return;
    // The context and the channel's content manager live as long as the
    // program, as the web view does.
    WebKitWebContext* context = new_page_context([shell] { return shell->window_->web_view(); });
    // The page's one message channel; its end of the bridge is the page's
    // own code (ui/engine/bridge.ts).
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    shell->channel_ = std::make_unique<PageChannel>(
        content, [shell] { return shell->window_ ? shell->window_->web_view() : nullptr; },
        [shell](bridge::PageCall call, std::shared_ptr<bridge::AnswerOnce> answer) {
          shell->receive(std::move(call), std::move(answer));
        });

    shell->window_ = std::make_unique<MainWindow>(shell->config_->mainWindow, shell->display_path_,
                                                  context, content, automation_allowed());
    Delegate* delegate = shell->settings_.delegate;
    shell->cover_ = std::make_unique<CoverWatch>(
        gdk_display_get_default(), [delegate](bool covered) { delegate->window_covered(covered); });
    shell->window_->on_each_toplevel([shell, application](GtkWindow* window) {
      // The window holds the application: the program runs while it exists.
      gtk_window_set_application(window, GTK_APPLICATION(application));
      g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), shell);
      shell->cover_->attach(window);
    });
    g_signal_connect(shell->window_->web_view(), "web-process-terminated",
                     G_CALLBACK(on_web_process_terminated), shell);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signal, on_signal, shell);
    shell->window_->show_and_load();
    delegate->started(*shell);
    shell->away_ = std::make_unique<bus::AwaySources>(
        [delegate](const AwayChange& change) { delegate->away_changed(change); });
    shell->away_->start();
    shell->start_tray_icon();
  }

  // The event loop has ended; the window still exists and can be asked
  // where it is.
  static void on_shutdown(GApplication*, gpointer data) {
    auto* shell = static_cast<GtkShell*>(data);
    if (shell->window_) shell->settings_.delegate->ending(*shell->window_);
  }

  static void on_activate(GApplication*, gpointer data) {
    auto* shell = static_cast<GtkShell*>(data);
    if (shell->window_) (void)shell->window_->present();
  }

  // A command line a second start of the program forwarded.
  static int on_command_line(GApplication*, GApplicationCommandLine* invocation, gpointer data) {
    return answer_forwarded_command_line(invocation,
                                         static_cast<GtkShell*>(data)->command_line_handler());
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
    shell->settings_.delegate->view_lost(restart);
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

  // A call from the built-in page, for the host.
  void receive(bridge::PageCall call, std::shared_ptr<bridge::AnswerOnce> answer) {
    settings_.delegate->page_call(call.kind, call.name, std::move(call.args), *window_,
                                  [answer](Result<std::string> result) { answer->answer(result); });
  }

  // The status and the command lines, on the connection the application
  // registers on (GIO shares one per bus), before its name is owned.
  void export_on_bus() {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus == nullptr) return;
    status_ = std::make_unique<bus::StatusService>(
        bus,
        [this](std::function<void(Result<std::string>)> reply) {
          settings_.delegate->read_status(std::move(reply));
        },
        [this] { update_following(); });
    command_lines_ = std::make_unique<bus::CommandLineService>(bus, command_line_handler());
    g_object_unref(bus);
  }

  CommandLineHandler command_line_handler() {
    return [this](std::vector<std::string> args, std::function<void(CommandLineAnswer)> answer) {
      settings_.delegate->command_line(std::move(args), std::move(answer));
    };
  }

  // The page pushes the status while a process or the tray icon follows it.
  void update_following() {
    const bool following = (status_ && status_->has_followers()) || (tray_ && tray_->shown());
    if (following == following_) return;
    following_ = following;
    settings_.delegate->status_followed(following);
  }

  // The tray icon, once a tray host is on the bus (watched from now on).
  void start_tray_icon() {
    GDBusConnection* bus = g_application_get_dbus_connection(application_);
    if (bus == nullptr) return;
    bus::TrayIcon::Hooks hooks;
    hooks.act = [this](TrayAction action, const std::string& task_id) {
      settings_.delegate->tray_action(action, task_id);
    };
    hooks.showWindow = [this] {
      if (window_) (void)window_->present();
    };
    hooks.quit = [this] {
      if (window_) (void)window_->close();
    };
    hooks.shownChanged = [this] { update_following(); };
    tray_ = std::make_unique<bus::TrayIcon>(bus, settings_.desktopId, std::move(hooks));
    tray_->set_enabled(settings_.trayIcon);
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
  // Whether other windows hide it all; main thread only.
  std::unique_ptr<CoverWatch> cover_;
  std::unique_ptr<PageChannel> channel_;
  // What takes the user away; main thread only.
  std::unique_ptr<bus::AwaySources> away_;
  // Panels' reads of the status; main thread only.
  std::unique_ptr<bus::StatusService> status_;
  std::unique_ptr<bus::CommandLineService> command_lines_;
  std::unique_ptr<bus::TrayIcon> tray_;
  FolderWatch folder_watch_;
  bool following_ = false;
  std::atomic<int> exit_code_{0};
};

}  // namespace
}  // namespace gtk

std::unique_ptr<Shell> create_shell(ShellSettings settings) {
  return std::make_unique<gtk::GtkShell>(std::move(settings));
}

}  // namespace quorvelle::shell
