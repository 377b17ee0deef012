#pragma once

#include <QApplication>

#include <memory>

#include "HostProgram.h"
#include "linux/qt/QtUserInterface.h"

namespace qb::app {

// `--gui`: the host shows the add-in's dialogs to a person in Qt windows instead of answering
// them on the command line. Lives from after the host started until the command ends; the
// command line's answers come back when it goes.
class GuiSession {
 public:
  GuiSession(int& argc, char** argv, HostProgram& host);
  ~GuiSession();
  GuiSession(const GuiSession&) = delete;
  GuiSession& operator=(const GuiSession&) = delete;

  qt::QtUserInterface& ui() { return *ui_; }
  // Lets the person work until `done` answers true; errors the add-in threw in a window are
  // thrown here.
  void runUntil(const std::function<bool()>& done);

 private:
  HostProgram& host_;
  std::unique_ptr<QApplication> app_;
  std::unique_ptr<qt::QtUserInterface> ui_;
  forms::UserInterface& consoleUi_;
};

}  // namespace qb::app
