// The short sounds of the resource library (the start picture's link and close button),
// played from memory to their end before the call returns. Without Qt Multimedia, or on
// a machine with no audio output, playing does nothing and says nothing.
// Main thread only.
#pragma once

#include <optional>
#include <string>

namespace kw {

class TResourceLibrary;

// Where the sounds go; a test puts a recording one in place of the machine's.
class ISoundOutput {
  public:
    virtual ~ISoundOutput() = default;
    // `wave` is a whole WAVE file; returns when the sound has ended or failed.
    virtual void PlayToEnd(const std::string& wave) = 0;
};

// The output in use: the one installed, else the machine's.
ISoundOutput& SoundOutput();
// Installs `output` (kept by the caller); nullptr brings back the machine's.
void SetSoundOutput(ISoundOutput* output);

// Sound `id` of the library, copied so it outlives the library; a missing sound plays
// nothing.
class TSound {
  public:
    TSound(const TResourceLibrary& library, int id);
    void Play() const;

  private:
    std::optional<std::string> wave_;
};

}  // namespace kw
