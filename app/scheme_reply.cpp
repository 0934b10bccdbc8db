#include "app/scheme_reply.h"

#include <libsoup/soup.h>

#include <memory>

namespace kv::app {
namespace {

struct PendingFinish {
  WebKitURISchemeRequest* request;
  shell::HttpReply reply;
};

gboolean finish_pending(gpointer data) {
  std::unique_ptr<PendingFinish> pending(static_cast<PendingFinish*>(data));
  finish_scheme_request(pending->request, std::move(pending->reply));
  g_object_unref(pending->request);
  return G_SOURCE_REMOVE;
}

void free_body(gpointer body) { delete static_cast<SharedBytes*>(body); }

}  // namespace

SoupMessageHeaders* scheme_response_headers(const shell::HttpReply& reply) {
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", reply.content_type.c_str());
  soup_message_headers_replace(headers, "Cache-Control", "no-store");
  if (!reply.content_security_policy.empty()) {
    soup_message_headers_replace(headers, "Content-Security-Policy",
                                 reply.content_security_policy.c_str());
  }
  return headers;
}

void finish_scheme_request(WebKitURISchemeRequest* request, shell::HttpReply reply) {
  // The response holds a reference to the body, which may be a cached page.
  auto* body = new SharedBytes(std::move(reply.body));
  GBytes* bytes = g_bytes_new_with_free_func((*body)->data(), (*body)->size(), &free_body, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(reply.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, reply.content_type.c_str());
  webkit_uri_scheme_response_set_http_headers(response, scheme_response_headers(reply));
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

shell::HttpReplySink main_loop_reply(WebKitURISchemeRequest* request) {
  g_object_ref(request);
  return [request](shell::HttpReply reply) {
    // Runs at once when called on the main thread, else from the main loop.
    g_main_context_invoke(nullptr, &finish_pending, new PendingFinish{request, std::move(reply)});
  };
}

std::string scheme_request_body(WebKitURISchemeRequest* request) {
  std::string body;
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (stream == nullptr) return body;
  char buffer[64 * 1024];
  for (;;) {
    gssize read = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, nullptr);
    if (read <= 0) break;
    body.append(buffer, static_cast<std::size_t>(read));
  }
  g_object_unref(stream);
  return body;
}

std::string scheme_request_content_type(WebKitURISchemeRequest* request) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  if (headers == nullptr) return {};
  const char* type = soup_message_headers_get_one(headers, "Content-Type");
  return type == nullptr ? std::string() : std::string(type);
}

}  // namespace kv::app
