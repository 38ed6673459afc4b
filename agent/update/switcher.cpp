/*
 * Tries a new release beside the running agent and either hands over to it or takes everything
 * back. The download is checked and written under the trial name, requests are held, the trial is
 * noted on disk, and only then are the port and devices given up. From that point each failure
 * goes through undo(), while the earlier ones clean up on the spot because the agent has not
 * stopped serving.
 */
#include "agent/update/switcher.h"

#include "agent/update/tuf_verify.h"

namespace dravok::update {

using Kind = SwitchOutcome::Kind;

SwitchOutcome Switcher::run(const Release& release, const std::string& download, int attempts,
                            const NoteKeeper& keepNote) {
  const std::string& v = release.version;
  // The file is checked again: the disk may have changed it since it was verified.
  auto bytes = p_.files.read(download);
  if (!bytes) return {Kind::refused, "indirilen güncelleme okunamadı: " + bytes.error().message};
  if (auto bad = checkLengthAndHashes(*bytes, release.length, release.hashes, kReleaseTarget)) {
    (void)p_.files.remove(download);
    return {Kind::refused, "indirilen güncelleme bozulmuş; yeniden indirilecek: " + bad->message};
  }
  if (Status written = p_.files.writeDurably(p_.paths.next, *bytes); !written) {
    (void)p_.files.remove(p_.paths.next);
    return {Kind::refused, "yeni sürüm dosyası yazılamadı: " + written.error().message};
  }
  p_.log("güncelleme: " + v + " kurulu kopyanın yanına yazıldı");

  // A refusal to hold still leaves requests held, so they are released here before the release is
  // put off.
  if (auto busy = p_.handover.holdRequests()) {
    p_.handover.releaseRequests();
    (void)p_.files.remove(p_.paths.next);
    return {Kind::postponed, *busy};
  }
  // The note must be on disk before the port is given up, so that a trial cut short leaves a
  // trace.
  if (Status kept = keepNote(SwitchNote{v, p_.runningVersion, SwitchNote::Phase::trial, attempts});
      !kept) {
    p_.handover.releaseRequests();
    (void)p_.files.remove(p_.paths.next);
    return {Kind::refused, "güncelleme durumu yazılamadı: " + kept.error().message};
  }
  p_.log("güncelleme: " + p_.runningVersion + " istekleri bırakıyor; " + v + " deneniyor");
  p_.handover.stopServing();
  p_.handover.letDevicesGo();

  auto started = p_.starter.start(p_.paths.next, {"--sessiz"});
  if (!started) {
    return undo(nullptr, Kind::failed, v + " başlatılamadı: " + started.error().message);
  }
  StartedCopy& copy = **started;
  p_.log("güncelleme: " + v + " başlatıldı; sağlıklı yanıt bekleniyor");
  const Clock::TimePoint deadline = p_.clock.now() + p_.times.healthy;
  for (;;) {
    // Looked at before each ping, so a copy that dies early ends the trial without waiting out the
    // deadline.
    if (copy.ended()) return undo(&copy, Kind::failed, v + " başladıktan hemen sonra kapandı");
    const std::string answered = p_.pingVersion();
    if (answered == v) break;
    // Checked after the ping, so at least one ping is made; with the default times there is one
    // about every 500 ms for 60 seconds.
    if (p_.clock.now() >= deadline) {
      return undo(&copy, Kind::failed,
                  v + " " + std::to_string(p_.times.healthy.count() / 1000) +
                      " sn içinde sağlıklı yanıt vermedi" +
                      (answered.empty() ? std::string() : " (yanıtlayan sürüm: " + answered + ")"));
    }
    p_.clock.sleep(p_.times.poll);
  }
  if (Status kept =
          keepNote(SwitchNote{v, p_.runningVersion, SwitchNote::Phase::confirmed, attempts});
      !kept) {
    // Unconfirmed, the new copy would never take the installed name.
    return undo(&copy, Kind::refused, "güncelleme durumu yazılamadı: " + kept.error().message);
  }
  p_.log("güncelleme: " + v + " sağlıklı yanıt verdi; " + p_.runningVersion + " kapanıyor");
  p_.handover.endProcess();
  return {Kind::switched, v + " çalışıyor"};
}

SwitchOutcome Switcher::undo(StartedCopy* copy, Kind kind, std::string why) {
  // There is no copy to end when the start itself failed.
  if (copy != nullptr) copy->kill();
  // A killed program's file comes free a moment after it has ended.
  const Clock::TimePoint until = p_.clock.now() + p_.times.release;
  Status removed = p_.files.remove(p_.paths.next);
  while (!removed && p_.clock.now() < until) {
    p_.clock.sleep(p_.times.poll);
    removed = p_.files.remove(p_.paths.next);
  }
  // A file left behind is only logged: getting the till back into service matters more.
  if (!removed) {
    p_.log("güncelleme: " + p_.paths.next + " silinemedi: " + removed.error().message);
  }
  // The reverse of the order in run(): devices, then the port, and requests are let in last, once
  // both are back.
  p_.handover.takeDevicesBack();
  p_.handover.serveAgain();
  p_.handover.releaseRequests();
  p_.log("güncelleme geri alındı: " + why + "; " + p_.runningVersion + " yeniden hizmette");
  return {kind, std::move(why)};
}

}  // namespace dravok::update
