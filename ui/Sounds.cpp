// Sounds through Qt Multimedia when the build has it: the WAVE data goes into a
// temporary file once (the sound effect reads from a URL), and a local loop that leaves
// user input alone waits for the end, so a click sounds before what it does follows.
#include "ui/Sounds.h"

#include "foundation/ResourceLibrary.h"

#ifdef KW_HAVE_MULTIMEDIA
#include <QAudioDevice>
#include <QDir>
#include <QEventLoop>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>
#include <map>
#include <memory>
#endif

namespace kw {

namespace {

#ifdef KW_HAVE_MULTIMEDIA
// The longest a sound may hold the window: the library's sounds last well under this.
constexpr int kLongestSoundMs = 2000;

class TMachineSounds : public ISoundOutput {
  public:
    void PlayToEnd(const std::string& wave) override {
        if (QMediaDevices::defaultAudioOutput().isNull()) return;
        const QString path = FileOf(wave);
        if (path.isEmpty()) return;
        QSoundEffect effect;
        QEventLoop loop;
        bool started = false;
        QObject::connect(&effect, &QSoundEffect::statusChanged, &loop, [&] {
            if (effect.status() == QSoundEffect::Ready && !started) {
                started = true;
                effect.play();
            } else if (effect.status() == QSoundEffect::Error) {
                loop.quit();
            }
        });
        QObject::connect(&effect, &QSoundEffect::playingChanged, &loop, [&] {
            if (!effect.isPlaying()) loop.quit();
        });
        QTimer::singleShot(kLongestSoundMs, &loop, &QEventLoop::quit);
        effect.setSource(QUrl::fromLocalFile(path));
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }

  private:
    QString FileOf(const std::string& wave) {
        auto& file = files_[wave];
        if (!file) {
            file = std::make_unique<QTemporaryFile>(QDir::tempPath() + "/kw-sound-XXXXXX.wav");
            if (!file->open() ||
                file->write(wave.data(), static_cast<qint64>(wave.size())) !=
                    static_cast<qint64>(wave.size()) ||
                !file->flush()) {
                file.reset();
                return {};
            }
        }
        return file->fileName();
    }

    std::map<std::string, std::unique_ptr<QTemporaryFile>> files_;
};
#else
class TMachineSounds : public ISoundOutput {
  public:
    void PlayToEnd(const std::string&) override {}
};
#endif

ISoundOutput* installed = nullptr;

}  // namespace

ISoundOutput& SoundOutput() {
    static TMachineSounds machine;
    return installed ? *installed : machine;
}

void SetSoundOutput(ISoundOutput* output) {
    installed = output;
}

TSound::TSound(const TResourceLibrary& library, int id)
    : wave_(library.LoadData(TResourceKind::Wave, id)) {}

void TSound::Play() const {
    if (wave_) SoundOutput().PlayToEnd(*wave_);
}

}  // namespace kw
