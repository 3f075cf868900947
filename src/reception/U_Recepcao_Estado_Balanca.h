#pragma once
// The state of the scale between its frames, without the window: whether the next settled weight
// is a new weighing, how many equal stable readings came in a row, and the last gross reading;
// and whether the scale still sends at all.
#include <cstddef>
#include <cstdint>
#include <deque>

namespace recepcao {

class TEstadoBalanca {
 public:
  bool NovaPesagem = false;      // the scale was emptied: its next settled weight is a new weighing
  int contadorPesagens = 0;      // equal readings counted in a row
  double nPesoAnterior = 0;      // the last reading counted
  double vPesoBrutoBalanca = 0;  // the last gross reading of either routine

  // A fixed model's gross reading arrives: it is the last gross weight, and one at or below the
  // minimum empties the scale (the count starts again). False for such a light reading.
  bool Registra(double bruto, double minimo);
  // Counts a reading above 0 that is stable (or any, when the scale does not say and readings
  // are counted): the count goes on while it equals the last one.
  void Conta(double bruto, bool estavel);
  // The weight has settled: a new weighing, the last reading counted, `verificacoes` in a row.
  bool Assentado(double bruto, int verificacoes) const;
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
