#include "app/app_scheme.h"

#include <string>

#include "app/scheme_reply.h"
#include "shell/front_end_file.h"
#include "shell/route.h"

namespace kv::app {
namespace {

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
      // The web view decodes no encoding of a custom scheme's body.
      finish_scheme_request(
          request, shell::front_end_file_reply(route.target, shell::FileEncoding::kIdentity));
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
