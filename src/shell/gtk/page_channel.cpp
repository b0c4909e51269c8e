#include "shell/gtk/page_channel.h"

#include <optional>

#include "contract.h"
#include "shell/gtk/main_thread.h"
#include "shell/gtk/page_scheme.h"

namespace quorvelle::shell::gtk {
namespace {

// One call's answer, sent on the main thread as the envelope's text (parsed
// by the page: never built as objects here, on the main thread, in this
// process's heap). The reply and its context are held until then.
std::shared_ptr<bridge::AnswerOnce> answer_on_main(WebKitScriptMessageReply* reply,
                                                   JSCContext* context) {
  class Held {
   public:
    Held(WebKitScriptMessageReply* reply, JSCContext* context)
        : reply(webkit_script_message_reply_ref(reply)),
          context(JSC_CONTEXT(g_object_ref(context))) {}
    ~Held() {
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

    WebKitScriptMessageReply* const reply;
    JSCContext* const context;
  };
  auto held = std::make_shared<Held>(reply, context);
  return bridge::AnswerOnce::create([held](std::string envelope) {
    (void)run_on_main([held, envelope = std::move(envelope)] {
      g_autoptr(JSCValue) value = jsc_value_new_string(held->context, envelope.c_str());
      webkit_script_message_reply_return_value(held->reply, value);
    });
  });
}

std::optional<std::string> string_property(JSCValue* message, const char* name) {
  g_autoptr(JSCValue) property = jsc_value_object_get_property(message, name);
  if (property == nullptr || !jsc_value_is_string(property)) return std::nullopt;
  g_autofree char* chars = jsc_value_to_string(property);
  return std::string(chars);
}

// A page call: {kind: "command" | "window", name: text, args: JSON text}.
std::optional<bridge::PageCall> read_call(JSCValue* message) {
  if (!jsc_value_is_object(message)) return std::nullopt;
  return bridge::read_page_call(string_property(message, "kind"), string_property(message, "name"),
                                string_property(message, "args"));
}

}  // namespace

PageChannel::PageChannel(WebKitUserContentManager* content, std::function<WebKitWebView*()> view,
                         Receive receive)
    : view_(std::move(view)), receive_(std::move(receive)) {
  const std::string channel(kBridgeChannel);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, channel.c_str(),
                                                                         nullptr);
  g_signal_connect(content, ("script-message-with-reply-received::" + channel).c_str(),
                   G_CALLBACK(on_message), this);
}

// Only the built-in page may talk to the host.
bool PageChannel::from_page() const {
  WebKitWebView* view = view_ ? view_() : nullptr;
  const char* uri = view != nullptr ? webkit_web_view_get_uri(view) : nullptr;
  return uri != nullptr && std::string(uri).rfind(std::string(kPageOrigin) + "/", 0) == 0;
}

gboolean PageChannel::on_message(WebKitUserContentManager*, JSCValue* message,
                                 WebKitScriptMessageReply* reply, gpointer data) {
  auto* channel = static_cast<PageChannel*>(data);
  auto answer = answer_on_main(reply, jsc_value_get_context(message));
  std::optional<bridge::PageCall> call = read_call(message);
  if (!call) {
    answer->answer(Failure{std::string(bridge::kMalformedCall), ""});
  } else if (!channel->from_page()) {
    answer->answer(Failure{
        bridge::call_label(call->kind, call->name) + " refused: not from the built-in page", ""});
  } else {
    channel->receive_(std::move(*call), std::move(answer));
  }
  return TRUE;
}

void deliver_event(WebKitWebView* view, const std::string& event, const std::string& payload) {
  // One function text for every event, with the event as its arguments: a
  // script text of its own for each (a tick a second) would be compiled and
  // kept in the engine's code cache each time, which grew the web process
  // by megabytes an hour.
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert(&arguments, "event", "s", event.c_str());
  g_variant_dict_insert(&arguments, "payload", "s", payload.c_str());
  webkit_web_view_call_async_javascript_function(view, bridge::deliver_function().c_str(), -1,
                                                 g_variant_dict_end(&arguments), nullptr, nullptr,
                                                 nullptr, nullptr, nullptr);
}

}  // namespace quorvelle::shell::gtk
