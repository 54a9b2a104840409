// Driving the main window as a user would: typing into its boxes, waiting for a job,
// reading cells and files. Header-only, for the Qt Test programs of tests/ui.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/job/JobController.h"
#include "ui/MainWindow.h"
#include "ui/QtMessagePort.h"
#include "ui/ResultsModel.h"
#include "ui/ResultsPane.h"

namespace kw::test {

inline void Type(QComboBox* box, const QString& text) {
    box->setFocus();
    box->lineEdit()->selectAll();
    box->lineEdit()->del();
    // Key clicks carry ASCII only; other text is pasted in.
    bool ascii = true;
    for (QChar c : text) ascii = ascii && c.unicode() < 128;
    if (ascii) {
        QTest::keyClicks(box->lineEdit(), text);
    } else {
        box->lineEdit()->insert(text);
    }
}

// Until the job has ended and its end message has been handled.
inline bool WaitForJobEnd(TMainForm& form) {
    return QTest::qWaitFor(
        [&form] {
            return !form.Manager().IsBusy() && form.Port().PendingCount() == 0 &&
                   !form.Results().JobRunning();
        },
        20000);
}

inline QString Cell(TMainForm& form, int row, int column) {
    const TResultsModel& model = form.Results().Model();
    return model.data(model.index(row, column), Qt::DisplayRole).toString();
}

inline int RowNamed(TMainForm& form, const QString& name) {
    for (int row = 0; row < form.Results().RowCount(); ++row) {
        if (Cell(form, row, ColName) == name) return row;
    }
    return -1;
}

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace kw::test
