// velmod's files about its askers' clients: the table shipped with it
// (clients.txt, read at the start) and the operator's forms
// (rcommand/client-forms.txt, read at the start and again within a second
// of a change), both through the Env's files, with what velmod learns of
// each asker's client.
#pragma once

#include <functional>
#include <string>

#include "env/env.h"
#include "velmod/answers/asker_clients.h"
#include "velmod/core/file_watch.h"

namespace velmod_runtime {

class ClientFiles {
 public:
  ClientFiles(env::Env& env, std::string table, std::string forms, std::function<void(const std::string&)> say)
      : env_(env), table_path_(std::move(table)), forms_path_(std::move(forms)),
        forms_watch_(env.files(), forms_path_), say_(std::move(say)) {}

  // At the start: the table, then the operator's forms. A table that
  // cannot be read leaves every client unknown (the station's setting),
  // said once.
  void Load();
  // Once a second: the operator's forms again when the file changed.
  void CheckForms() {
    if (forms_watch_.Changed()) LoadForms();
  }
  velmod::AskerClients& clients() { return clients_; }
  const velmod::AskerClients& clients() const { return clients_; }

 private:
  void LoadForms();

  env::Env& env_;
  std::string table_path_, forms_path_;
  FileWatch forms_watch_;
  std::function<void(const std::string&)> say_;
  velmod::AskerClients clients_;
};

}  // namespace velmod_runtime
