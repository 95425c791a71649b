/*
 * Reads the client table and the operator's forms, hands the parsed results to clients_ and
 * reports through say_ what was left out. Neither file stops the start: without a table no client
 * family is known, and forms that cannot be read leave the earlier ones in place. Notes quote the
 * files' own text, so they are sanitized before they are said.
 */
#include "velmod/answers/client_files.h"

#include "base/sanitized.h"

namespace velmod_runtime {
namespace {

// Both files are a few kilobytes; past this neither is velmod's or the operator's.
constexpr std::size_t kMaxBytes = 1024 * 1024;

}  // namespace

void ClientFiles::Load() {
  // None named (a test's daemon): every client is one velmod does not know.
  const auto text = table_path_.empty() ? base::Result<std::optional<std::string>>(std::nullopt)
                                        : env_.files().Read(table_path_, kMaxBytes);
  if (table_path_.empty()) {
  } else if (!text || !*text) {
    say_("the client table " + table_path_ + (text ? " is missing" : " cannot be read: " + text.error().message()) +
         ": every asker's answer takes the station's form (VELMO_AIR_TEXT, VELMO_PART_CHARS)");
  } else {
    std::vector<std::string> notes;
    clients_.SetTable(velmod::ClientTable::Parse(**text, &notes));
    for (const auto& note : notes) say_(table_path_ + ": " + base::Sanitized(note) + ": left out");
    say_(table_path_ + ": " + std::to_string(clients_.table().size()) + " client families told apart");
  }
  // After the table, because a form's WHO is looked up among its families.
  LoadForms();
}

void ClientFiles::LoadForms() {
  const auto text = env_.files().Read(forms_path_, kMaxBytes);
  if (!text) {
    return say_(text.error().Within("the client forms cannot be read; the forms read before stand").message());
  }
  std::vector<std::string> notes;
  // A missing file is no error and parses as empty, so deleting it drops the forms set before.
  auto forms = velmod::ClientForms::Parse(text->value_or(""), clients_.table(), &notes);
  for (const auto& note : notes) say_(forms_path_ + ": " + base::Sanitized(note) + ": skipped");
  if (*text) {
    say_(forms_path_ + " holds " + std::to_string(forms.size()) + (forms.size() == 1 ? " form" : " forms") +
         " for askers or clients");
  }
  clients_.SetForms(std::move(forms));
}

}  // namespace velmod_runtime
