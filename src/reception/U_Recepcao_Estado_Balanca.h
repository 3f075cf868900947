#pragma once
// The state of the scale between its frames, without the window: whether the next settled weight
// is a new weighing, how many equal stable readings came in a row, and the last gross reading;
// and whether the scale still sends at all.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

class TBalanca;

namespace recepcao {

class TEstadoBalanca {
 public:
  // Empty readings in a row that show the box has left the scale, when the station asks for
  // fewer equal readings: one light or zero frame among a box's frames is noise (a cut frame, a
  // lost digit, the box pressed), never an emptied scale.
  static constexpr int kVaziasMinimas = 3;

  // Equal settled readings after the first one that make a load the box's weight: the station's
  // count (QuantidadeVerificacaoPeso), and at least this many, so that one corrupted but well-formed
  // settled frame (a bit error that turns one digit into another) is never a box's weight.
  static constexpr int kAssentadasMinimas = 2;

  // No box was recorded since the scale last showed itself empty: its next settled weight is a
  // new weighing. A window starts without it (EsperaVazia): a station started again, or a window
  // shown again, knows nothing of what its scale weighed, and a box left on the scale may be one
  // it recorded.
  bool NovaPesagem = false;
  int contadorPesagens = 0;       // equal readings counted in a row
  double nPesoAnterior = 0;       // the last reading counted
  double vPesoBrutoBalanca = 0;   // the last gross reading of either routine
  int vaziasSeguidas = 0;         // stable readings at or below the minimum, in a row
  bool pesouDesdeLeitura = true;  // a stable reading came since the box was read (or the scale found)
  int64_t quadros = 0;            // readable frames so far
  int64_t quadrosNaPesagem = 0;   // readable frames that came while a weighing ran

  // Stable empty readings in a row that arm the next weighing.
  static int VaziasParaNovaPesagem(int verificacoes) {
    return verificacoes > kVaziasMinimas ? verificacoes : kVaziasMinimas;
  }
  // Equal settled readings after the first that a weight needs (the station's count, at least
  // kAssentadasMinimas).
  static int AssentadasParaPeso(int verificacoes) {
    return verificacoes > kAssentadasMinimas ? verificacoes : kAssentadasMinimas;
  }

  // A readable frame's gross reading arrives (either routine, either window): it is the last
  // gross weight. A stable one at or below the minimum is one more empty reading; as many in a
  // row as the station's count of equal readings (at least kVaziasMinimas) arm the next weighing.
  // Any other reading breaks the row. One at or below the minimum starts the count of equal
  // readings again. False for such a light reading.
  bool Registra(double bruto, bool estavel, double minimo, int verificacoes);
  // A readable frame's gross reading that comes while a weighing runs (one of its messages is
  // up): it weighs nothing and leaves what the weighing reads as it is (the last gross reading,
  // the count of equal readings), but it counts toward the settled empty run. When such frames
  // showed the scale settled empty, the weighed box left: once the weighing is over (at the next
  // frame read as usual) the next load is a new weighing, even though the weighing marked its box
  // recorded. The run goes on across both kinds of frames.
  void RegistraNaPesagem(double bruto, bool estavel, double minimo, int verificacoes);
  // Counts a reading above 0 that is stable (or any, when the scale does not say and readings
  // are counted): the count goes on while it equals the last one.
  void Conta(double bruto, bool estavel);
  // The weight has settled: a new weighing, settled since the box was read, the last reading
  // counted, `verificacoes` in a row.
  bool Assentado(double bruto, int verificacoes) const;
  // A weighing may be confirmed: armed, and a stable reading came since the box was read.
  bool Liberada() const { return NovaPesagem && pesouDesdeLeitura; }
  // A box was recorded with the scale's weight: the next one needs the scale emptied first.
  void Gravada();
  // A weighing took the load on the scale and recorded nothing (it was refused): that load is not
  // weighed again; the next weighing needs the scale emptied first.
  void Consumida();
  // The window starts weighing (shown, or back from a window that removes boxes): whatever is on
  // the scale may be a box already recorded, so the first weighing needs the scale emptied first.
  void EsperaVazia();
  // The window waits for the scale to empty without having recorded the load on it (its start, a
  // refused weighing) while a settled load above the minimum is on it: the operator is told to
  // take it off.
  bool RetireCaixa() const { return semGravar_ && !NovaPesagem && carga_; }
  // A box was read (or held) to be weighed, or the scale was lost and found: only a load that
  // settles after this weighs it, never a reading shown before.
  void EsperaNovaLeitura();
  // The operator's own weight (manual modes): a typed weight going back to nothing, or the
  // field entered, is a new weighing.
  void Digitada();

 private:
  // The frames read while a weighing ran take effect once it is over.
  void FimDaPesagem();
  void Arma();
  bool semGravar_ = true;           // waiting for an empty scale with no box recorded from its load
  bool carga_ = false;              // the last reading was a settled load above the minimum (or
                                    // one since, not yet gone down to the minimum)
  bool naPesagem_ = false;          // frames came while a weighing ran, not yet taken in
  int vaziasNaPesagem_ = 0;         // the run of stable empty readings among them
  bool esvaziouNaPesagem_ = false;  // that run reached the count of empty readings
};

// The frames that come while a weighing runs, read into the scale's state (RegistraNaPesagem)
// through a copy of the scale routine taken at the first of them: the weighing may still read the
// routine's own weight and repetition counts. The copy is dropped at the next frame read as usual.
class TLeituraNaPesagem {
 public:
  TLeituraNaPesagem();
  ~TLeituraNaPesagem();
  void Le(TEstadoBalanca& estado, const TBalanca& rotina, const std::string& quadro, double minimo,
          int verificacoes);
  void Esquece();

 private:
  std::unique_ptr<TBalanca> copia_;
};

// Whether a scale that streams its readings still sends: the next frame is due within the
// scale's own interval between frames (the longest of its recent ones) plus a margin. A scale
// whose frames stop is lost: its last reading is no weight to confirm until frames come again.
// Times are milliseconds of a steady clock the caller reads.
class TVigiaBalanca {
 public:
  static constexpr int64_t kMargemMs = 1000;
  static constexpr int64_t kIntervaloInicialMs = 1000;  // until the scale has shown its interval

  // A frame came: the scale is live. Returns how long to wait for the next one.
  int64_t Chegou(int64_t agoraMs);
  // No frame came in time: the scale is lost until the next frame, and its interval is learnt
  // again (the silence was no interval of the scale's).
  void Perdida();
  bool Viva() const { return viva_; }
  int64_t PrazoMs() const;

 private:
  static constexpr size_t kIntervalos = 8;
  bool viva_ = false;
  int64_t ultimo_ = 0;
  std::deque<int64_t> intervalos_;
};

}  // namespace recepcao
