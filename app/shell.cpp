#include "app/shell.h"

#include <webkit2/webkit2.h>

#include <iostream>

#include "app/app_scheme.h"
#include "app/desktop_events.h"
#include "app/drop_tracker.h"
#include "app/navigation_policy.h"
#include "app/page_timing.h"
#include "app/shell_facilities.h"
#include "app/side_buttons.h"
#include "app/window_state_keeper.h"
#include "shell/identity.h"

namespace kv::app {
namespace {

// The window and the services bound to it, alive for the whole main loop.
struct MainWindow {
  MainWindow(GtkWindow* window, GtkWidget* web_view, const AppContext& context)
      : facilities(window, events),
        drops(web_view, events),
        side_buttons(web_view, events),
        state(window, context.window.label, context.window_state_file) {}

  DesktopEvents events;
  ShellFacilities facilities;
  DropTracker drops;
  SideButtons side_buttons;
  WindowStateKeeper state;
};

gboolean on_delete(GtkWidget*, GdkEvent*, WindowStateKeeper* state) {
  state->save();
  return FALSE;
}

}  // namespace

int run_shell(const AppContext& context) {
  g_set_prgname(shell::kApplicationId);
  g_set_application_name(shell::kProductName);
  if (!gtk_init_check(nullptr, nullptr)) {
    std::cerr << "cannot start the shell: no display could be opened\n";
    return 1;
  }

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* gtk_window = GTK_WINDOW(window);
  gtk_window_set_title(gtk_window, context.window.title.c_str());
  gtk_window_set_default_size(gtk_window, context.window.width, context.window.height);
  gtk_window_set_resizable(gtk_window, context.window.resizable ? TRUE : FALSE);
  gtk_window_set_decorated(gtk_window, context.window.decorated ? TRUE : FALSE);
  gtk_window_set_icon_name(gtk_window, shell::kApplicationId);

  WebKitWebContext* web_context = webkit_web_context_get_default();
  GtkWidget* web_view = webkit_web_view_new_with_context(web_context);
  MainWindow main_window(gtk_window, web_view, context);
  register_app_scheme(web_context, main_window.facilities);
  restrict_navigation(WEBKIT_WEB_VIEW(web_view));
  log_page_timing_if_asked(WEBKIT_WEB_VIEW(web_view));
  gtk_container_add(GTK_CONTAINER(window), web_view);

  main_window.state.restore();
  g_signal_connect(window, "delete-event", G_CALLBACK(&on_delete), &main_window.state);
  g_signal_connect(window, "destroy", G_CALLBACK(&gtk_main_quit), nullptr);

  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(web_view), context.start_uri.c_str());
  gtk_widget_show_all(window);
  gtk_window_present(gtk_window);
  gtk_main();
  return 0;
}

}  // namespace kv::app
