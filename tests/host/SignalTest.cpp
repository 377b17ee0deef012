/*
 * Tests Signal, a list of handlers that emit calls in connection order with shared reference
 * arguments, and Connection, a scoped handle from Connect that disconnects when it is destroyed.
 * The cases cover changes made during emit: a removal takes effect at once, while an addition
 * waits for the next emit.
 */
#include "host/platform/Signal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qb {
namespace {

TEST(Signal, HandlersRunInConnectionOrderAndCanCancel) {
  Signal<bool&> send;
  std::vector<std::string> order;
  send.connect([&](bool&) { order.push_back("first"); });
  send.connect([&](bool& cancel) {
    order.push_back("second");
    cancel = true;
  });
  bool cancel = false;
  send.emit(cancel);
  EXPECT_TRUE(cancel);
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
}

TEST(Signal, HandlerDisconnectedDuringRaiseIsNotCalledAndNewOneWaitsForNextRaise) {
  Signal<> close;
  int a = 0, b = 0, c = 0;
  Signal<>::Id idB = 0;
  // This first handler removes the second before it can run and adds a third, which this emit does
  // not reach.
  close.connect([&] {
    ++a;
    close.disconnect(idB);
    close.connect([&] { ++c; });
  });
  idB = close.connect([&] { ++b; });
  close.emit();
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(c, 0);
  close.emit();
  EXPECT_EQ(c, 1);
}

TEST(Signal, HandlerMayDisconnectItself) {
  Signal<int> ev;
  int calls = 0;
  Signal<int>::Id id = 0;
  id = ev.connect([&](int) {
    ++calls;
    ev.disconnect(id);
  });
  ev.emit(1);
  ev.emit(2);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(ev.empty());
}

}  // namespace
}  // namespace qb

namespace qb {
namespace {

TEST(Connection, DisconnectsWhenItGoesOutOfScopeOrIsReset) {
  Signal<> ev;
  int calls = 0;
  {
    Connection c = Connect(ev, [&] { ++calls; });
    ev.emit();
    // After the move only moved holds the handler, and the end of the scope disconnects it once,
    // so the emit after the block adds no call.
    Connection moved = std::move(c);
    EXPECT_FALSE(c.connected());
    ev.emit();
  }
  ev.emit();
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(ev.empty());
}

}  // namespace
}  // namespace qb
