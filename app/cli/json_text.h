#pragma once
// JSON as the command line prints it: indented, and with DEL and the C1
// controls, which JSON allows as they are, written as \u escapes too, so
// that a name from a board cannot reach a terminal as a command.

#include <QJsonDocument>
#include <string>

namespace tovexa::app {

std::string printable_json(const QJsonDocument& document);

}  // namespace tovexa::app
