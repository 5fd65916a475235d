#pragma once
#include <QObject>
#include <QStringList>
#include <atomic>
#include <memory>

class CObjectIndex;
class QThread;

// Builds the index of installed objects on a worker thread and hands it to the user-interface
// thread when it is complete. Starting again while a scan runs abandons that scan; its result is
// never used. The index in use stays until the next one is complete.
class CObjectIndexLoader : public QObject {
    Q_OBJECT
public:
    explicit CObjectIndexLoader(QObject* parent = nullptr);
    ~CObjectIndexLoader() override;

    void Start(const QStringList& folders);
    bool IsBuilding() const { return m_thread != nullptr; }
    // The last complete index, or nullptr before the first one.
    std::shared_ptr<const CObjectIndex> GetIndex() const { return m_index; }
    // Waits until the scan that runs now is complete and handed over (tests).
    bool WaitForIndex(int timeoutMs = 30000);

signals:
    void Progress(qulonglong done, qulonglong total);
    void Finished();

private:
    void Stop();
    void OnScanned(unsigned generation, std::shared_ptr<const CObjectIndex> index);

    QThread* m_thread = nullptr;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    unsigned m_generation = 0;
    std::shared_ptr<const CObjectIndex> m_index;
};
