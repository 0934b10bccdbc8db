/* A bare WebKitGTK window on one address, for the on-screen benchmarks'
 * floor: the same engine and defaults as the desktop program's web view,
 * without the program around it.
 *
 * Usage: webkit_window TITLE URI WIDTH HEIGHT */
#include <stdlib.h>
#include <webkit2/webkit2.h>

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), argv[1]);
  gtk_window_set_default_size(GTK_WINDOW(window), atoi(argv[3]), atoi(argv[4]));
  GtkWidget* web_view = webkit_web_view_new_with_context(webkit_web_context_get_default());
  gtk_container_add(GTK_CONTAINER(window), web_view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(web_view), argv[2]);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
