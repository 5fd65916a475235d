#pragma once
#include <QCache>
#include <QDockWidget>
#include <QImage>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

class CObjectIndex;
class CObjectListModel;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;
class QThread;
struct tag_INSTALLEDOBJECT;

// View > Objects: the installed objects the index found, to pick members from. A search field
// (the object's name, English name or id) and a type filter narrow the list; the current row's
// first image and its file are shown under it. Enter or a double-click adds the selected objects'
// files as members of the active document (onAdd), and the rows can be dragged onto a document's
// tree, where they arrive as their files do.
//
// Files are read on worker threads, never while the user types or moves: the preview of the
// current row only (kept by path, time and size of the file), and the English names of the .DATs
// once, when the pane is first shown; until they are read, the search matches the rest.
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
    // The current row's first image, or "No preview".
    QLabel* GetPreview() const { return m_preview; }
    // Whether the English names are being read (tests).
    bool IsReadingNames() const { return m_namesThread != nullptr; }
    // The files of the selected rows, in the list's order.
    QStringList SelectedPaths() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ApplyFilter();
    void AddSelected();
    void ShowCurrent();
    void ReadPreview(const tag_INSTALLEDOBJECT* object, const QString& key);
    void OnPreviewRead(const QString& key, const QImage& image);
    void ShowPreview(const QImage& image);
    void ReadNames();
    void OnNamesRead(const CObjectIndex* index);
    static void Finish(QThread*& thread);

    QLineEdit* m_search = nullptr;
    QComboBox* m_type = nullptr;
    QTableView* m_list = nullptr;
    QLabel* m_path = nullptr;
    QLabel* m_preview = nullptr;
    CObjectListModel* m_model = nullptr;
    AddHandler m_onAdd;
    std::shared_ptr<const CObjectIndex> m_index;

    // One preview is read at a time; the current row's is read next when it is not the one being read.
    QThread* m_previewThread = nullptr;
    QString m_readingKey;
    QCache<QString, QImage> m_previews;
    QThread* m_namesThread = nullptr;
    std::shared_ptr<std::atomic<bool>> m_namesCancel;
    const CObjectIndex* m_namesRead = nullptr;
};
