/* The limit of this design, for the benchmark only: a GTK + WebKitGTK window
 * of the program's size that loads an empty page from a built-in scheme,
 * painted directly as the program paints its opaque main view. Prints
 * "loaded" when the page has finished loading.
 *
 * With --clock the page instead shows one line of text that it rewrites once
 * a second: the least that any page showing a running clock costs at rest.
 *
 * With --native there is no web view at all: a GTK label showing the same
 * clock, the native limit for scale. */
#include <gtk/gtk.h>
#include <stdio.h>
#include <string.h>
#include <webkit2/webkit2.h>

static const char kEmptyPage[] =
    "<!doctype html><html><head><title>ref</title></head><body></body></html>";
static const char kClockPage[] =
    "<!doctype html><html><head><title>ref</title></head><body><span id=clock></span><script>"
    "const clock = document.getElementById('clock');"
    "setInterval(() => { clock.textContent = new Date().toLocaleTimeString(); }, 1000);"
    "</script></body></html>";

static void serve(WebKitURISchemeRequest* request, gpointer page) {
  const char* text = page;
  GInputStream* stream = g_memory_input_stream_new_from_data(text, (gssize)strlen(text), NULL);
  webkit_uri_scheme_request_finish(request, stream, (gint64)strlen(text), "text/html");
  g_object_unref(stream);
}

static gboolean tick_label(gpointer label) {
  GDateTime* now = g_date_time_new_now_local();
  gchar* text = g_date_time_format(now, "%X");
  gtk_label_set_text(GTK_LABEL(label), text);
  g_free(text);
  g_date_time_unref(now);
  return G_SOURCE_CONTINUE;
}

static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer unused) {
  (void)view;
  (void)unused;
  if (event == WEBKIT_LOAD_FINISHED) {
    printf("loaded\n");
    fflush(stdout);
  }
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  gboolean clock = FALSE, native = FALSE;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--clock") == 0) clock = TRUE;
    if (strcmp(argv[i], "--native") == 0) native = TRUE;
  }
  if (native) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 400, 600);
    GtkWidget* label = gtk_label_new("");
    gtk_container_add(GTK_CONTAINER(window), label);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    gtk_widget_show_all(window);
    tick_label(label);
    g_timeout_add(1000, tick_label, label);
    printf("loaded\n");
    fflush(stdout);
    gtk_main();
    return 0;
  }
  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(context, "ref", serve,
                                         (gpointer)(clock ? kClockPage : kEmptyPage), NULL);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 400, 600);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  webkit_settings_set_hardware_acceleration_policy(
      webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
      WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), NULL);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "ref://page/index.html");
  gtk_main();
  return 0;
}
