#pragma once
#include <QDockWidget>
#include <functional>
#include <memory>

class CObjectIndex;
class CObjectListModel;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;

// View > Objects: the installed objects the index found, to pick members from. A search field
// (the object's name, English name or id) and a type filter narrow the list; the selected
// object's file is named under it. Enter or a double-click adds the selected objects' files as
// members of the active document (onAdd), and the rows can be dragged onto a document's tree,
// where they arrive as their files do.
class CObjectBrowser : public QDockWidget {
    Q_OBJECT
public:
    using AddHandler = std::function<void(const QStringList& paths)>;
    explicit CObjectBrowser(QWidget* parent);
    ~CObjectBrowser() override;

    void SetIndex(std::shared_ptr<const CObjectIndex> index);
    void SetAddHandler(AddHandler handler) { m_onAdd = std::move(handler); }

    QLineEdit* GetSearch() const { return m_search; }
    QComboBox* GetTypeFilter() const { return m_type; }
    QTableView* GetList() const { return m_list; }
    QLabel* GetPathLabel() const { return m_path; }
    // The files of the selected rows, in the list's order.
    QStringList SelectedPaths() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyFilter();
    void AddSelected();

    QLineEdit* m_search = nullptr;
    QComboBox* m_type = nullptr;
    QTableView* m_list = nullptr;
    QLabel* m_path = nullptr;
    CObjectListModel* m_model = nullptr;
    AddHandler m_onAdd;
};
