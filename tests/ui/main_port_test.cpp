// The GUI message port: worker messages reach the handler through the event loop in
// order, and a worker's synchronised call is served wherever the main thread waits,
// inside a modal box, in a loop like AbortAndWait, without any deadlock.
#include <QDialog>
#include <QEventLoop>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "ui/QtMessagePort.h"

using namespace kw;

namespace {

// Spins the event loop until `done` holds, for at most a few seconds.
template <class Done>
bool WaitFor(Done done) {
    return QTest::qWaitFor(done, 5000);
}

}  // namespace

class MainPortTest : public QObject {
    Q_OBJECT
  private slots:
    void WorkerPostsArriveInOrderThroughTheEventLoop() {
        TQtMessagePort port;
        std::vector<int64_t> seen;
        port.SetHandler([&seen](const TMessage& m) { seen.push_back(m.WParam); });
        constexpr int kCount = 20000;
        std::thread worker([&port] {
            for (int i = 0; i < kCount; ++i) port.Post(TMessage{WM_USER + 1, i, 0, {}});
        });
        QVERIFY(WaitFor([&] { return seen.size() == kCount; }));
        worker.join();
        for (int i = 0; i < kCount; ++i) QCOMPARE(seen[i], int64_t{i});
        QCOMPARE(port.PendingCount(), size_t{0});
    }

    void MessagesAndCallsKeepTheirArrivalOrder() {
        TQtMessagePort port;
        std::vector<std::string> seen;
        port.SetHandler([&seen](const TMessage& m) { seen.push_back(m.Text); });
        std::thread worker([&port, &seen] {
            port.Post(TMessage{WM_USER, 0, 0, "a"});
            port.Synchronize([&seen] { seen.push_back("sync"); });
            port.Post(TMessage{WM_USER, 0, 0, "b"});
        });
        QVERIFY(WaitFor([&] { return seen.size() == 3; }));
        worker.join();
        QCOMPARE(seen, (std::vector<std::string>{"a", "sync", "b"}));
    }

    void SynchronizeIsServedWhileAModalBoxIsOpen() {
        TQtMessagePort port;
        QDialog box;
        box.setModal(true);
        std::atomic<bool> ran{false};
        std::thread worker;
        // Once the box runs its own loop, a worker asks for the main thread; the box
        // closes only after the call ran there.
        QTimer::singleShot(0, &box, [&] {
            worker = std::thread([&] {
                port.Synchronize([&] {
                    QVERIFY(port.IsMainThread());
                    ran = true;
                });
                QMetaObject::invokeMethod(&box, &QDialog::accept, Qt::QueuedConnection);
            });
        });
        QTimer::singleShot(5000, &box, &QDialog::reject);  // a deadlock would end here
        QCOMPARE(box.exec(), int(QDialog::Accepted));
        worker.join();
        QVERIFY(ran);
    }

    void SynchronizeIsServedByALoopOnProcessMessages() {
        // AbortAndWait's shape: the main thread never returns to the event loop.
        TQtMessagePort port;
        std::atomic<int> calls{0};
        std::atomic<bool> finished{false};
        std::thread worker([&] {
            for (int i = 0; i < 100; ++i) port.Synchronize([&calls] { ++calls; });
            finished = true;
        });
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!finished && std::chrono::steady_clock::now() < limit) {
            port.ProcessMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        worker.join();
        QCOMPARE(calls.load(), 100);
    }

    void ALongDrainLetsWaitingEventsRunBetweenMessages() {
        // The first message takes longer than one slice of the event loop's drain; an
        // event queued meanwhile runs before the second message, not after the flood.
        TQtMessagePort port;
        std::vector<std::string> order;
        port.SetHandler([&order](const TMessage& m) {
            order.push_back(m.Text);
            if (m.Text != "slow") return;
            QMetaObject::invokeMethod(
                qApp, [&order] { order.push_back("event"); }, Qt::QueuedConnection);
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
        });
        port.Post(TMessage{WM_USER, 0, 0, "slow"});
        port.Post(TMessage{WM_USER, 0, 0, "next"});
        QVERIFY(WaitFor([&] { return order.size() == 3; }));
        QCOMPARE(order, (std::vector<std::string>{"slow", "event", "next"}));

        // ProcessMessages, the waiting loop's drain, still takes everything at once.
        order.clear();
        port.Post(TMessage{WM_USER, 0, 0, "slow"});
        port.Post(TMessage{WM_USER, 0, 0, "next"});
        port.ProcessMessages();
        QCOMPARE(order, (std::vector<std::string>{"slow", "next"}));
        QVERIFY(WaitFor([&] { return order.size() == 3; }));
    }

    void ErrorsGoWhereTheyBelong() {
        TQtMessagePort port;
        // A synchronised call's exception is the worker's.
        std::string caught;
        std::thread worker([&] {
            try {
                port.Synchronize([] { throw std::runtime_error("in the call"); });
            } catch (const std::runtime_error& e) {
                caught = e.what();
            }
        });
        QVERIFY(WaitFor([&] { return !caught.empty(); }));
        worker.join();
        QCOMPARE(caught, std::string("in the call"));

        // A handler's exception from the event loop goes to the error handler, and the
        // messages behind it are still handled.
        std::vector<int64_t> seen;
        std::vector<std::string> errors;
        port.SetHandler([&seen](const TMessage& m) {
            if (m.WParam == 1) throw std::runtime_error("bad message");
            seen.push_back(m.WParam);
        });
        port.SetErrorHandler([&errors](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                errors.push_back(e.what());
            }
        });
        for (int i = 0; i < 3; ++i) port.Post(TMessage{WM_USER, i, 0, {}});
        QVERIFY(WaitFor([&] { return seen.size() == 2; }));
        QCOMPARE(seen, (std::vector<int64_t>{0, 2}));
        QCOMPARE(errors, std::vector<std::string>{"bad message"});
    }

    void SendFromAWorkerWaitsForTheHandler() {
        TQtMessagePort port;
        std::atomic<bool> handled{false};
        std::atomic<bool> returned{false};
        port.SetHandler([&](const TMessage&) {
            QVERIFY(port.IsMainThread());
            handled = true;
        });
        std::thread worker([&] {
            port.Send(TMessage{WM_USER, 0, 0, {}});
            returned = handled.load();  // the handler ran before Send came back
        });
        QVERIFY(WaitFor([&] { return handled.load(); }));
        worker.join();
        QVERIFY(returned);
    }
};

QTEST_MAIN(MainPortTest)
#include "main_port_test.moc"
