#include "agent/update/settler.h"

#include "agent/instance/version_compare.h"
#include "agent/update/update_state.h"

namespace dravok::update {

namespace {

bool sameVersion(const std::string& a, const std::string& b) {
  return instance::compareVersions(a, b) == 0;
}

}  // namespace

bool onTrial(const SwitchPaths& paths, const std::string& exePath) {
  return !exePath.empty() && samePath(paths.next, exePath);
}

void Settler::settle() {
  if (onTrial(p_.paths, p_.exePath)) {
    takeOver();
  } else {
    clearInterrupted();
  }
}

void Settler::takeOver() {
  const Clock::TimePoint until = p_.clock.now() + p_.times.confirmation;
  std::string from;
  for (;;) {
    const UpdateState state = readUpdateState(p_.store, [](std::string_view) {});
    const auto& note = state.switching;
    if (note && sameVersion(note->version, p_.version) &&
        note->phase == SwitchNote::Phase::confirmed) {
      from = note->from;
      break;
    }
    if (p_.clock.now() >= until) {
      p_.log("güncelleme: " + p_.version +
             " onaylanmadı; kurulu kopya değiştirilmedi, bu kopya yerinden çalışmayı sürdürüyor");
      return;
    }
    p_.clock.sleep(p_.times.poll);
  }

  // The old copy is kept whole beside before its name is taken: a copy, never a rename, so that
  // the installed name always holds a whole program.
  auto old = p_.files.read(p_.paths.installed);
  if (old) {
    if (Status kept = p_.files.writeDurably(p_.paths.previous, *old); !kept) {
      p_.log("güncelleme: eski kopya saklanamadı: " + kept.error().message);
    }
  }
  const Clock::TimePoint renameUntil = p_.clock.now() + p_.times.rename;
  Status renamed = p_.files.renameOver(p_.paths.next, p_.paths.installed);
  while (!renamed && p_.clock.now() < renameUntil) {
    p_.clock.sleep(p_.times.poll);
    renamed = p_.files.renameOver(p_.paths.next, p_.paths.installed);
  }
  UpdateState state = readUpdateState(p_.store, p_.log);
  if (!renamed) {
    p_.log("güncelleme: " + p_.version +
           " kurulu kopyanın yerine geçemedi: " + renamed.error().message);
    state.outcome = p_.version + " çalışıyor ama kurulu kopyanın yerine geçemedi";
    state.error = "kurulu kopya değiştirilemedi: " + renamed.error().message;
  } else {
    p_.log("güncelleme tamamlandı: " + from + " → " + p_.version);
    state.outcome = "güncellendi: " + from + " → " + p_.version;
    state.error.reset();
  }
  state.switching.reset();
  if (Status written = writeUpdateState(p_.store, state); !written) {
    p_.log("güncelleme durumu yazılamadı: " + written.error().message);
  }
}

void Settler::clearInterrupted() {
  UpdateState state = readUpdateState(p_.store, p_.log);
  bool changed = false;
  if (state.switching) {
    const SwitchNote& note = *state.switching;
    if (sameVersion(note.version, p_.version)) {
      // This is the new copy, started after it took the installed name: the switch is done.
      p_.log("güncelleme tamamlandı: " + note.from + " → " + p_.version);
      state.outcome = "güncellendi: " + note.from + " → " + p_.version;
      state.error.reset();
      state.switching.reset();
      changed = true;
    } else if (note.phase == SwitchNote::Phase::confirmed) {
      // The new copy was healthy but stopped before it took the name: nothing against it.
      p_.log("güncelleme: " + note.version + " kurulu kopyanın yerine geçmeden durdu; " +
             p_.version + " çalışıyor, güncelleme yeniden denenecek");
      state.switching.reset();
      changed = true;
    } else if (note.phase == SwitchNote::Phase::trial) {
      // Cut short during its trial; the attempt stays counted for the next one.
      p_.log("güncelleme: " + note.version + " denenirken yarıda kaldı; " + p_.version +
             " çalışıyor");
      state.switching->phase = SwitchNote::Phase::interrupted;
      changed = true;
    }
  }
  if (p_.files.exists(p_.paths.next)) {
    if (Status removed = p_.files.remove(p_.paths.next); !removed) {
      p_.log("güncelleme: " + p_.paths.next + " silinemedi: " + removed.error().message);
    } else {
      p_.log("güncelleme: yarıda kalan " + p_.paths.next + " silindi");
    }
  }
  if (changed) {
    if (Status written = writeUpdateState(p_.store, state); !written) {
      p_.log("güncelleme durumu yazılamadı: " + written.error().message);
    }
  }
}

bool Settler::previousWaits() {
  return p_.files.exists(p_.paths.previous);
}

void Settler::removePrevious() {
  if (Status removed = p_.files.remove(p_.paths.previous); !removed) {
    p_.log("güncelleme: " + p_.paths.previous + " silinemedi: " + removed.error().message);
  } else {
    p_.log("güncelleme: eski kopya silindi");
  }
}

}  // namespace dravok::update
