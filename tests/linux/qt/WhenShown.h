#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace qb::qt::test {

// Runs `person` on the next modal dialog as soon as it is on screen: what a person sitting in
// front of it would do.
inline void whenShown(std::function<void(QWidget*)> person) {
  auto* poll = new QTimer;
  poll->setInterval(5);
  QObject::connect(poll, &QTimer::timeout, [poll, person] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog || !dialog->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    person(dialog);
  });
  poll->start();
}

}  // namespace qb::qt::test
