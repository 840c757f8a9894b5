#pragma once
// Creates the QML window bound to its contract object.

#include <QQmlEngine>
#include <QQuickWindow>
#include <memory>

#include "common/result.h"
#include "ui/main_window.h"

namespace tovexa::ui {

// The window is not shown yet; it takes its icon once its first frame is
// drawn. `engine` and `contract` must outlive it.
Result<std::unique_ptr<QQuickWindow>> load_main_window(QQmlEngine& engine, MainWindow& contract);

}  // namespace tovexa::ui
