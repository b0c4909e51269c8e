// The page's one message channel to the host, and the events the host
// sends it. What crosses is the core's (bridge/page_call.h): this file only
// carries the texts through WebKit.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "bridge/page_call.h"

namespace quorvelle::shell::gtk {

class PageChannel {
 public:
  // Takes every call from the built-in page, with the handle that answers
  // it once (on the main thread, whichever thread answers).
  using Receive =
      std::function<void(bridge::PageCall call, std::shared_ptr<bridge::AnswerOnce> answer)>;

  // Registers the channel on `content`. A call is refused unless `view`
  // shows the built-in page.
  PageChannel(WebKitUserContentManager* content, std::function<WebKitWebView*()> view,
              Receive receive);
  PageChannel(const PageChannel&) = delete;
  PageChannel& operator=(const PageChannel&) = delete;

 private:
  static gboolean on_message(WebKitUserContentManager*, JSCValue* message,
                             WebKitScriptMessageReply* reply, gpointer data);
  bool from_page() const;

  std::function<WebKitWebView*()> view_;
  Receive receive_;
};

// Hands `event` with its payload (JSON text) to the page's delivery
// function. Main thread only.
void deliver_event(WebKitWebView* view, const std::string& event, const std::string& payload);

}  // namespace quorvelle::shell::gtk
