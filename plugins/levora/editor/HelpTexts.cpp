// The tooltips of the track, master and EQ views, by number.
#include "HelpTexts.h"

#include <cstddef>

namespace levora {

// Looks up one tooltip with a plain switch, without state or allocation. The result points to a
// string literal, so it stays valid for the whole run and must not be freed or written to. A
// number without a case, zero and negative ones included, falls to the default and gives an empty
// string, so the result is never null.
const char* HelpText(int number)
{
  // Callers know a text only by its number, so renumbering a case puts a different tooltip on
  // their control. A new text takes an unused number; the compiler rejects a duplicate case. The
  // German texts contain umlauts and signs outside ASCII, so the file's encoding must survive
  // every edit.
  switch (number) {
    case 1:
      return "Macht diese Instanz zum Master auf dem Summenbus. Ist schon ein anderer Kanal der Master (grau), öffnet ein Klick ihn hier im Fenster.";
    case 2:
      return "Quelle der Spur. Wird beim Einfügen automatisch aus dem Kanalnamen erkannt, sonst hier auswählen.";
    // Numbers 3 and 4 describe the same detection, here for the track on display and there for all
    // tracks. Only 4 lists exceptions for the master and locked tracks, so a change to the
    // detection itself concerns both texts.
    case 3:
      return "Erkennt die Quelle dieser Spur (die das Fenster gerade zeigt) noch einmal aus dem Kanalnamen, auch wenn dort schon eine Quelle steht. Verrät der Name nichts, bleibt die Quelle.";
    case 4:
      return "Erkennt bei allen Spuren mit Levora die Quelle noch einmal aus dem Kanalnamen, auch wenn dort schon eine Quelle steht (z. B. nachdem alle Instanzen auf einmal eingefügt wurden und überall Kick steht). Der Master und Spuren mit LOCK bleiben, ebenso Spuren, deren Name nichts verrät. Danach zeigt der Knopf kurz, wie viele Spuren sich geändert haben.";
    case 5:
      return "EQ: der UNMASK-EQ dieser Spur, klein. PHASE: Mikros derselben Quelle zeitlich ausrichten. SESSION: alle Spuren mit Levora.";
    // The colours carry the rule for a click during the measurement: from orange on the result is
    // kept, at red it is dropped. Number 8 builds on the same green state and 13 repeats the one
    // minute limit for the PHASE groups, so the three have to agree.
    case 6:
      return "Song abspielen und LEARN drücken: Es wird gemessen, wie weit die Mikros dieser Quelle zeitlich auseinander liegen (z. B. Bass DI und Bass Amp). Der Button zeigt in Rot, Orange und Grün, wie sicher das Ergebnis ist; sobald er grün bleibt, endet LEARN von selbst (sonst nach einer Minute). Klick während der Messung beendet sie: ab Orange bleibt das bisherige Ergebnis, bei Rot wird abgebrochen.";
    case 7:
      return "Polarität dieser Spur umdrehen (orange = gedreht). LEARN setzt sie selbst, z. B. bei Snare Bottom.";
    case 8:
      return "Ausrichtung ein / aus (A/B), für alle Spuren dieser Quelle. Ist LEARN schon grün, beendet ein Klick die Messung und schaltet ein. Die Summe wird dabei nicht lauter: alle Spuren der Quelle werden um den Gewinn leiser gemacht (PEGEL).";
    case 9:
      return "Frequenzabhängige Phase dazu: All-Pass-Filter gleichen aus, was nach der Verzögerung noch verschoben ist (z. B. DI gegen Amp). Für alle Spuren dieser Quelle.";
    case 10:
      return "Der EQ dieser Spur. Klick öffnet ihn groß: Punkte setzen, UNMASK, Dynamik.";
    case 11:
      return "Zur vorherigen / nächsten Spur mit Levora, ohne das Fenster zu wechseln. Quelle, Ziel, Fader, Mute und Lock gelten dann für diese Spur (Name in Orange). Klick auf die eigene Zeile in der Liste führt zurück.";
    // Numbers 12 and 13 are the pair for one track and for all. The stop five seconds after the
    // song is mentioned only here, the STOP ALL label only in 13.
    case 12:
      return "Misst nur diese Spur (die das Fenster gerade zeigt), solange der Song läuft. Am Ende nochmal klicken. 5 s nach dem Stoppen des Songs endet LEARN von selbst und bleibt aus.";
    case 13:
      return "Misst alle Spuren mit Levora, solange der Song läuft. Song von vorne abspielen, am Ende nochmal klicken. STOP ALL beendet jedes laufende LEARN, auch eins auf einer anderen Spur. Misst auch die PHASE-Gruppen (z. B. Drums) eine Minute lang; PHASE bleibt dabei aus, bis du es im Reiter PHASE einschaltest.";
    // Numbers 14 and 15 both say that a running LEARN ends; 15 adds that locked tracks stay as
    // they are.
    case 14:
      return "Setzt den Gain nur dieser Spur auf ihr Ziel (LUFS oder PEAK). Beendet jedes laufende LEARN.";
    case 15:
      return "Setzt den Gain aller Spuren auf ihr Ziel (LUFS oder PEAK). Gesperrte Spuren (Lock) bleiben unverändert. Beendet jedes laufende LEARN.";
    // The default named here, PEAK for drums and percussion and LUFS for the rest, appears again
    // in shorter form in 35.
    case 16:
      return "Woran GAIN STAGE diese Spur ausrichtet: PEAK = Spitzenpegel-Tabelle (Sample-Peak in dBFS, wie das Master-Meter ihn zeigt, Spur solo), LUFS = Lautheit. Die Quelle wählt den Standard: PEAK für Drums und Percussion, LUFS für alles andere. LEARN misst immer beides, nach dem Umschalten reicht GAIN STAGE.";
    case 17:
      return "TARGET: nach oben oder unten ziehen (mit Shift fein), Mausrad oder Doppelklick zum Eintippen. PEAK: höchster Sample-Peak am Ausgang. Klick auf den Rest klappt Ziel, Peak-Grenze und Mute-Gruppe auf.";
    // Double click means 0 dB here and for the faders in 42 to 44, while in 17 and 24 it opens
    // typing and for Pink Mix in 42 it means 100 %. A control that changes its double click needs
    // its own text checked.
    case 18:
      return "Level Plane: Feinjustage über ±15 dB. Ziehen (mit Shift fein), Mausrad oder Doppelklick für 0 dB. Automatisierbar. Die dünne Linie links daneben zeigt den Ausgangspegel.";
    case 19:
      return "Mute: schaltet diese Spur stumm.";
    case 20:
      return "Solo: Die anderen Spuren werden leise, Busse und Effekt-Returns bleiben. Gilt in allen Fenstern und im Master gleich.";
    // The list in brackets tells the user what bypass takes out of the signal, with latency as the
    // stated exception. Number 45 is the counterpart for all tracks and refers back to the button
    // over each fader.
    case 21:
      return "Bypass: Die Spur spielt ohne Gain Staging, so wie sie ursprünglich gepegelt war (ohne Applied Gain, Fader, Pink-Trim, DCA, EQ und PHASE; die Latenz bleibt). Gilt auch im Master-Mixer.";
    // This is the lock that 4, 15, 31 and 37 name as an exception, so a change to what it protects
    // reaches those texts as well.
    case 22:
      return "Sperrt den Applied Gain: LEARN und GAIN STAGE lassen diese Spur dann unverändert.";
    // The share set here depends on the master's TRIM ON, which 38 explains; 39 sets the strength
    // for the whole mix and 42 repeats the per-track share under the fader.
    case 23:
      return "Pink Mix: wie viel vom Pink-Noise-Trim des Masters diese Spur übernimmt. 100 % = voller Trim, 0 % = nur LUFS-Preset. Rechts steht der Trim in dB. Wirkt, sobald am Master TRIM ON an ist.";
    case 24:
      return "Ziel-Lautheit dieser Spur. Kommt aus dem Preset der Quelle und lässt sich hier anpassen. Ziehen, Mausrad, Doppelklick zum Eintippen.";
    case 25:
      return "Ziel-Spitzenpegel (Sample-Peak) am Master-Meter, wenn die Spur solo läuft. Kommt aus dem Preset und lässt sich hier anpassen. Bei Gruppen (z. B. alle Gitarren zusammen) teilen sich die Spuren den Wert.";
    case 26:
      return "Peak-Grenze: GAIN STAGE hebt eine Spur höchstens so weit an, dass ihr gemessener Peak darunter bleibt.";
    case 27:
      return "Höchster Sample-Peak am Ausgang seit dem letzten Learn oder Gain Stage. Klick setzt ihn zurück. Rot = über der Peak-Grenze.";
    case 28:
      return "Mute-Gruppe dieser Spur. Alle Spuren einer Gruppe lassen sich gemeinsam stummschalten.";
    case 29:
      return "Schaltet alle Spuren dieser Mute-Gruppe stumm.";
    // Numbers 30 and 31 undo 14 and 15. Both keep fader, source and target, and 31 leaves locked
    // tracks out.
    case 30:
      return "Nimmt GAIN STAGE für diese Spur zurück: Applied Gain 0 dB, kein Pink Trim. Fader, Quelle und Ziel bleiben.";
    case 31:
      return "Nimmt GAIN STAGE für alle Spuren zurück (Applied Gain 0 dB). Gesperrte Spuren (Lock) bleiben, Fader, Quellen und Ziele auch.";
    case 32:
      return "Macht diese Instanz zum Master auf dem Summenbus: alle Fader nebeneinander und rosa Rauschen als Referenz.";
    case 33:
      return "Zurück zu dieser Spur.";
    case 34:
      return "Macht die Spur, aus der du den Master geöffnet hast, zum Master. Der bisherige Master wird wieder eine normale Spur.";
    case 35:
      return "Stellt alle Spuren auf PEAK oder LUFS. Sind die Spuren gemischt (Standard: Drums PEAK, der Rest LUFS), ist keine Seite markiert. Danach erneut GAIN STAGE ALL.";
    case 36:
      return "Misst alle Spuren und den Master. Song von vorne abspielen, am Ende nochmal klicken.";
    case 37:
      return "Setzt alle Spuren auf das Ziel ihres Presets (PEAK oder LUFS). Gesperrte Spuren (Lock) bleiben unverändert.";
    case 38:
      return "Schaltet die Korrektur gegen rosa Rauschen ein: Jede Spur soll gleich weit aus dem Rauschen ragen, das so laut ist wie der Mix. Die LUFS-Werte bleiben, die Korrektur kommt obendrauf. Aus = reine LUFS-Balance (A/B).";
    case 39:
      return "Wie stark der Pink-Noise-Abgleich die LUFS-Balance korrigiert: 0 % = gar nicht, 100 % = voll.";
    case 40:
      return "Hält den Mix gleich laut, während der Pink-Noise-Trim die Balance ändert: Der Master nimmt zurück, was der Trim lauter macht (Wert rechts). Schaltet sich mit TRIM ON ein. Erst ausschalten, wenn die Balance passt.";
    case 41:
      return "Orange umrandet: Hier verdecken sich zwei Spuren. Klick darauf öffnet den EQ dieser Spur mit UNMASK.";
    case 42:
      return "Klick auf den Spurnamen öffnet die Spur hier im Fenster, MASTER führt zurück. Fader ziehen (mit Shift fein), Mausrad, Doppelklick = 0 dB. Bewegt die Level Plane der Spur. Darunter Pink Mix: wie viel Pink-Noise-Trim die Spur übernimmt (ziehen, Mausrad, Doppelklick = 100 %).";
    case 43:
      return "DCA: hebt oder senkt alle Spuren gleichmäßig, z. B. um einen Limiter mehr oder weniger anzufahren. Die Balance bleibt. Doppelklick = 0 dB.";
    case 44:
      return "Level Plane des Masters. Doppelklick = 0 dB.";
    case 45:
      return "Alle Spuren ohne Gain Staging anhören (A/B). Nochmal klicken schaltet alle zurück. BYPASS über jedem Fader gilt für eine Spur.";
    // The last sentence ties this to 40: matching the original level already includes the match
    // for the pink noise trim.
    case 46:
      return "LUFS MATCH ORIGINAL: Der Master hält den Mix so laut wie die Originalaufnahmen (Wert rechts). So gibt es beim Umschalten von BYPASS (eine Spur oder alle) keinen Lautstärkesprung, und lauter klingt nicht fälschlich besser. Wenn du überzeugt bist, ausschalten: Dann spielt der Mix mit seinem eigenen Pegel weiter. Enthält LUFS MATCH des Pink-Noise-Trims.";
    case 47:
      return "Einstellungen";
    case 48:
      return "Wie stark jeder Kanal im Mixer in seiner Spurfarbe eingefärbt wird. 0 % = nur die Linien oben und unten.";
    case 49:
      return "UNMASK: stellt diese Spur oder eine Spur in ihrem Weg frei. Die andere wird per Sidechain im gemeinsamen Bereich leicht abgesenkt, nur solange die freigestellte Spur dort spielt. Die Punkte lassen sich danach verschieben.";
    case 50:
      return "Zurück zur Spur";
    case 51:
      return "UNDO: nimmt die letzte Änderung dieser Spur zurück (Fader, Ziel, GAIN STAGE, RESET, LEARN, EQ).";
    case 52:
      return "REDO: stellt die zurückgenommene Änderung wieder her.";
    // The graph follows the same rule: Scaled in EqGraphPicture.cpp multiplies gain and range by
    // the amount, so at 50 % a band of +6 dB with a range of -12 dB is drawn at +3 dB with -6 dB.
    case 53:
      return "AMOUNT: wie stark der ganze EQ wirkt, feste Werte und Dynamik zusammen. 100 % = wie eingestellt, 50 % = halb so viel, 0 % = aus.";
    // Turning dynamic bands into fixed ones also changes what the graph offers, since HitTestPoint
    // finds rings and depth points only on dynamic bands.
    case 54:
      return "FREEZE: macht aus jedem dynamischen Band ein festes mit seiner typischen Absenkung. Kein Sidechain mehr nötig.";
    // The sample counts are fixed, so the time depends on the sample rate: at 48 kHz, 31 samples
    // are about 0.65 ms and 3072 are 64 ms.
    case 55:
      return "Phase: Zero Latency (Standard), Minimum Phase (genauer in den Höhen, 31 Samples) oder Linear Phase (ohne Phasendrehung, 3072 Samples). Die DAW gleicht die Latenz aus.";
    // These gestures are handled by EqGraphControl: the double click in OnMouseDblClick, the right
    // click at the top of OnMouseDown and the ring in DragBand, where 10 units of travel make 1
    // dB. Changing a gesture there means changing this text.
    case 56:
      return "Doppelklick: Punkt setzen/löschen. Rechtsklick: dynamisch. Am Ring ziehen: dynamische Absenkung.";
    default:
      return "";
  }
}

}  // namespace levora
