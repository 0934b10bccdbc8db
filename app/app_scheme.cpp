#include "app/app_scheme.h"

#include <string>

#include "app/common/content_type.h"
#include "app/common/embedded_files.h"
#include "app/common/route.h"
#include "app/scheme_reply.h"

namespace kv::app {
namespace {

void serve_file(WebKitURISchemeRequest* request, const std::string& path) {
  const shell::EmbeddedFile* file = shell::find_embedded_file(path);
  if (file == nullptr) {
    finish_scheme_request(request, shell::text_error_reply(404, "not found"));
    return;
  }
  auto bytes = shell::decode_embedded_file(*file);
  if (!bytes.ok()) {
    finish_scheme_request(request, shell::text_error_reply(500, bytes.error()));
    return;
  }
  finish_scheme_request(
      request, {200, std::string(shell::content_type_for(path)), share_bytes(std::move(*bytes))});
}

void serve_command(WebKitURISchemeRequest* request, const std::string& name) {
  auto args = shell::command_args_from_body(scheme_request_content_type(request),
                                            scheme_request_body(request));
  if (!args.ok()) {
    finish_scheme_request(request, shell::text_error_reply(400, args.error()));
    return;
  }
  // Quick commands answer before dispatch_command returns; slow ones answer
  // from a pool thread and their reply hops to the main loop.
  shell::dispatch_command(name, std::move(*args), main_loop_reply(request));
}

void serve_shell(WebKitURISchemeRequest* request, const std::string& name,
                 ShellFacilities& facilities) {
  auto args = shell::json_request_body(scheme_request_body(request));
  if (!args.ok()) {
    finish_scheme_request(request, shell::text_error_reply(400, args.error()));
    return;
  }
  facilities.handle(name, *args, main_loop_reply(request));
}

void on_app_request(WebKitURISchemeRequest* request, gpointer data) {
  auto& facilities = *static_cast<ShellFacilities*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  shell::Route route = shell::route_request(path != nullptr ? path : "");
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  const bool post = method != nullptr && std::string_view(method) == "POST";
  switch (route.kind) {
    case shell::Route::Kind::kFile:
      serve_file(request, route.target);
      return;
    case shell::Route::Kind::kCommand:
      if (post) {
        serve_command(request, route.target);
        return;
      }
      break;
    case shell::Route::Kind::kShell:
      if (post) {
        serve_shell(request, route.target, facilities);
        return;
      }
      break;
  }
  finish_scheme_request(request, shell::text_error_reply(405, "use POST"));
}

}  // namespace

void register_app_scheme(WebKitWebContext* context, ShellFacilities& facilities) {
  webkit_web_context_register_uri_scheme(context, "app", &on_app_request, &facilities, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "app");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "app");
}

}  // namespace kv::app
