#include "app/dialogs.h"

#include <filesystem>
#include <memory>

#include "core/base/path_text.h"
#include "shell/identity.h"

namespace kv::app {
namespace {

// "*.[cC][bB][zZ]": GTK 3's patterns match case-sensitively.
std::string any_case_pattern(const std::string& extension) {
  std::string pattern = "*.";
  for (char c : extension) {
    char lower = g_ascii_tolower(c);
    char upper = g_ascii_toupper(c);
    if (lower == upper) {
      if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') pattern.push_back('\\');
      pattern.push_back(c);
    } else {
      pattern += {'[', lower, upper, ']'};
    }
  }
  return pattern;
}

void on_chooser_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<PathAnswer> answer(static_cast<PathAnswer*>(data));
  std::optional<std::string> path;
  if (response == GTK_RESPONSE_ACCEPT) {
    gchar* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
    if (file != nullptr) {
      path = path_text(std::filesystem::path(file));
      g_free(file);
    }
  }
  g_object_unref(dialog);
  (*answer)(std::move(path));
}

void show_chooser(GtkWindow* parent, GtkFileChooserAction action,
                  const std::vector<shell::FileFilter>& filters, PathAnswer answer) {
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(shell::kProductName, parent, action, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), FALSE);
  for (const shell::FileFilter& filter : filters) {
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
    for (const std::string& extension : filter.extensions) {
      gtk_file_filter_add_pattern(gtk_filter, any_case_pattern(extension).c_str());
    }
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), gtk_filter);
  }
  g_signal_connect(dialog, "response", G_CALLBACK(&on_chooser_response),
                   new PathAnswer(std::move(answer)));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

GtkMessageType message_type(const std::string& kind) {
  if (kind == "warning") return GTK_MESSAGE_WARNING;
  if (kind == "error") return GTK_MESSAGE_ERROR;
  return GTK_MESSAGE_INFO;
}

GtkWidget* message_dialog(GtkWindow* parent, GtkMessageType type, GtkButtonsType buttons,
                          const std::string& message, const std::string& title) {
  // The text goes in as an argument, never as the format.
  GtkWidget* dialog = gtk_message_dialog_new(
      parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type,
      buttons, "%s", message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  return dialog;
}

void on_question_response(GtkDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<std::function<void(bool)>> answer(static_cast<std::function<void(bool)>*>(data));
  gtk_widget_destroy(GTK_WIDGET(dialog));
  (*answer)(response == GTK_RESPONSE_YES);
}

}  // namespace

void show_open_file_dialog(GtkWindow* parent, const std::vector<shell::FileFilter>& filters,
                           PathAnswer answer) {
  show_chooser(parent, GTK_FILE_CHOOSER_ACTION_OPEN, filters, std::move(answer));
}

void show_open_folder_dialog(GtkWindow* parent, PathAnswer answer) {
  show_chooser(parent, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, {}, std::move(answer));
}

void show_question(GtkWindow* parent, const std::string& message, const std::string& title,
                   const std::string& kind, std::function<void(bool)> answer) {
  GtkWidget* dialog =
      message_dialog(parent, message_type(kind), GTK_BUTTONS_YES_NO, message, title);
  g_signal_connect(dialog, "response", G_CALLBACK(&on_question_response),
                   new std::function<void(bool)>(std::move(answer)));
  gtk_widget_show(dialog);
}

void show_message(GtkWindow* parent, const std::string& message, const std::string& title) {
  GtkWidget* dialog = message_dialog(parent, GTK_MESSAGE_INFO, GTK_BUTTONS_OK, message, title);
  g_signal_connect(dialog, "response", G_CALLBACK(&gtk_widget_destroy), nullptr);
  gtk_widget_show(dialog);
}

}  // namespace kv::app
