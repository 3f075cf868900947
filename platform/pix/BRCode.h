#pragma once
// BR Code payloads (the copy-and-paste PIX code): the EMV merchant-presented QR fields as the
// Central Bank's BR Code manual fixes them for PIX, static (key inside) and dynamic (payload
// location URL inside), closed by the CRC-16/CCITT-FALSE of field 63.
#include <string>
#include <vector>

#include "pix/PixUtil.h"

namespace pix {

// Merchant name and city as the payload carries them: accents removed, only printable ASCII,
// trimmed, cut to 25 and 15 characters.
std::string LimparNomeRecebedor(const std::string& nome);
// A postal code (field 61) as the payload carries it: its eight digits, written with or without
// "." and "-"; empty for none. Any other character or another number of digits raises
// EPixException, never dropped or carried cut.
std::string CEPRecebedor(const std::string& cep);
std::string LimparCidadeRecebedor(const std::string& cidade);

class TPIXQRCodeEstatico {
 public:
  std::string NomeRecebedor;
  std::string CidadeRecebedor;
  std::string CEPRecebedor;
  std::string ChavePix;
  std::string infoAdicional;  // accents removed, as in the name; a control character is refused
  std::string TxId;           // up to 25 letters and digits; empty: "***"
  Money Valor = 0;            // 0: the payer types the amount
  int mcc = 0;                // merchant category code; 0: "0000"
  void Clear() { *this = TPIXQRCodeEstatico(); }
  // Raises EPixException when a field cannot be carried.
  std::string QRCode() const;
};

class TPIXQRCodeDinamico {
 public:
  std::string NomeRecebedor;
  std::string CidadeRecebedor;
  std::string CEPRecebedor;
  std::string URL;   // payload location, without scheme
  std::string TxId;  // not carried: a dynamic code's field 62-05 is always "***"
  Money Valor = 0;
  int mcc = 0;
  void Clear() { *this = TPIXQRCodeDinamico(); }
  std::string QRCode() const;
};

struct BRCodeCampo {
  std::string id;
  std::string valor;
  std::vector<BRCodeCampo> sub;  // filled for the templates 26 and 62
};

// Splits a payload into its fields; raises EPixException when the structure is broken.
std::vector<BRCodeCampo> LerBRCode(const std::string& payload);
// Empty when the payload is a valid PIX BR Code (printable ASCII, structure, mandatory fields, the
// key or payload location, CRC), else why not.
std::string ValidarBRCode(const std::string& payload);
// Empty when url can be a dynamic code's payload location (an https location written without its
// scheme: a host name, an optional port and a path), else why not.
std::string ValidarLocation(const std::string& url);
// The value of field "26.25", "59" or the like, or empty.
std::string CampoBRCode(const std::string& payload, const std::string& path);

}  // namespace pix
