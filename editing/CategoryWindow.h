#pragma once

#include "core/DialogBase.h"

class HelpIcon;
class QLabel;
class QLineEdit;
class QPushButton;

// The name of a new category, or a new name for the selected one. The main
// window hands the record over through App (InputNew, InputRecNo) and reads
// App::WasSaved afterwards; the dialog writes the row and refreshes the
// category list itself.
class CategoryWindow : public DialogBase {
    Q_OBJECT

public:
    // The implicit instance: the open dialog, or a new one.
    static CategoryWindow* Instance() { return ImplicitInstance<CategoryWindow>::Get(); }
    static bool Exists() { return ImplicitInstance<CategoryWindow>::Exists(); }

    CategoryWindow();
    ~CategoryWindow() override;

    QPushButton* btnSave;
    QPushButton* btnCancel;
    QLabel* StaticText1;
    QLineEdit* edCategoryName;
    HelpIcon* Canvas2;

    void ShowModal();  // closing deletes the dialog

    void btnSave_Action();
    void btnCancel_Action();
    bool edCategoryName_KeyDown(QKeyEvent* event);
    void edCategoryName_GotFocus();
    void Canvas2_MouseDown();
    void Event_Open();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // After a new category is saved: select its row, scrolled to the top.
    void SelectNewCategory(qint64 id);
};
