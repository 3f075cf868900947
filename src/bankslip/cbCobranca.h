#pragma once
// The bank-slip core: titles (bank slips) with beneficiary, payer, guarantor, bank account and
// bank, the PIX settings and results of a title, the list of titles and the collection file
// (remittance, return and report), the shared text routines, the check digits, the due-date
// factor and the 44-digit code with its digitable line and interleaved 2 of 5 image.
//
// Conventions: texts are UTF-8 (an empty text means "not given"); money is Currency (four
// decimals); dates are day numbers (forms::TDateTime, 0 = no date). Every failure is a
// forms::Exception with a Portuguese message. Per-bank work goes through the bank module
// registered for the bank's three-digit code (bankslip/modulos/ModulosBanco.h).
#include <QImage>
#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "bankslip/Currency.h"
#include "bankslip/PixStatusCobranca.h"
#include "forms/core/Exception.h"
#include "forms/core/SysUtils.h"

// ---------------------------------------------------------------------------------------------
// Enumerations (members in order; the first is position 0).

enum TTipoInscricao { tiPessoaFisica, tiPessoaJuridica, tiOutro };
enum TAceiteDocumento { adSim, adNao };
enum TImprimeComprovanteEntrega { aSim, aNao };
enum TImprimeFichaRegistro { tSim, tNao };
enum TEmissaoBoleto { ebBancoEmite, ebClienteEmite, ebBancoReemite, ebBancoNaoReemite };
enum TLayoutArquivo { laCNAB240, laCNAB400, laOutro };
enum TTipoMovimento { tmRemessa, tmRetorno, tmRemessaTeste, tmRetornoTeste, tmOutro };

enum TEspecieDocumento {
  edAluguel,
  edApoliceSeguro,
  edCheque,
  edContrato,
  edContribuicaoConfederativa,
  edCosseguros,
  edDividaAtivaEstado,
  edDividaAtivaMunicipio,
  edDividaAtivaUniao,
  edDuplicataMercantil,
  edDuplicataMercantialIndicacao,
  edDuplicataRural,
  edDuplicataServico,
  edDuplicataServicoIndicacao,
  edFatura,
  edLetraCambio,
  edMensalidadeEscolar,
  edNotaCreditoComercial,
  edNotaCreditoExportacao,
  edNotaCreditoIndustrial,
  edNotaCreditoRural,
  edNotaDebito,
  edNotaPromissoria,
  edNotaPromissoriaRural,
  edNotaSeguro,
  edOutros,
  edParcelaConsorcio,
  edRecibo,
  edTriplicataMercantil,
  edTriplicataServico,
  edWarrant
};

// Positions 0 to 13 are remittance commands, 14 to 70 return events.
enum TTipoOcorrencia {
  toRemessaRegistrar,
  toRemessaBaixar,
  toRemessaDebitarEmConta,
  toRemessaConcederAbatimento,
  toRemessaCancelarAbatimento,
  toRemessaConcederDesconto,
  toRemessaCancelarDesconto,
  toRemessaAlterarVencimento,
  toRemessaProtestar,
  toRemessaCancelarInstrucaoProtesto,
  toRemessaDispensarJuros,
  toRemessaAlterarNomeEnderecoSacado,
  toRemessaAlterarNumeroControle,
  toRemessaOutrasOcorrencias,
  toRetornoRegistroConfirmado,
  toRetornoRegistroRecusado,
  toRetornoComandoRecusado,
  toRetornoLiquidado,
  toRetornoLiquidadoEmCartorio,
  toRetornoLiquidadoParcialmente,
  toRetornoLiquidadoSaldoRestante,
  toRetornoLiquidadoSemRegistro,
  toRetornoLiquidadoPorConta,
  toRetornoBaixaSolicitada,
  toRetornoBaixado,
  toRetornoBaixadoPorDevolucao,
  toRetornoBaixadoFrancoPagamento,
  toRetornoBaixaPorProtesto,
  toRetornoRecebimentoInstrucaoBaixar,
  toRetornoBaixaOuLiquidacaoEstornada,
  toRetornoTituloEmSer,
  toRetornoRecebimentoInstrucaoConcederAbatimento,
  toRetornoAbatimentoConcedido,
  toRetornoRecebimentoInstrucaoCancelarAbatimento,
  toRetornoAbatimentoCancelado,
  toRetornoRecebimentoInstrucaoConcederDesconto,
  toRetornoDescontoConcedido,
  toRetornoRecebimentoInstrucaoCancelarDesconto,
  toRetornoDescontoCancelado,
  toRetornoRecebimentoInstrucaoAlterarDados,
  toRetornoDadosAlterados,
  toRetornoRecebimentoInstrucaoAlterarVencimento,
  toRetornoVencimentoAlterado,
  toRetornoAlteracaoDadosNovaEntrada,
  toRetornoAlteracaoDadosBaixa,
  toRetornoRecebimentoInstrucaoProtestar,
  toRetornoProtestado,
  toRetornoRecebimentoInstrucaoSustarProtesto,
  toRetornoProtestoSustado,
  toRetornoInstrucaoProtestoRejeitadaSustadaOuPendente,
  toRetornoDebitoEmConta,
  toRetornoRecebimentoInstrucaoAlterarNomeSacado,
  toRetornoNomeSacadoAlterado,
  toRetornoRecebimentoInstrucaoAlterarEnderecoSacado,
  toRetornoEnderecoSacadoAlterado,
  toRetornoEncaminhadoACartorio,
  toRetornoRetiradoDeCartorio,
  toRetornoRecebimentoInstrucaoDispensarJuros,
  toRetornoJurosDispensados,
  toRetornoManutencaoTituloVencido,
  toRetornoRecebimentoInstrucaoAlterarTipoCobranca,
  toRetornoTipoCobrancaAlterado,
  toRetornoDespesasProtesto,
  toRetornoDespesasSustacaoProtesto,
  toRetornoDebitoCustasAntecipadas,
  toRetornoCustasCartorioDistribuidor,
  toRetornoCustasEdital,
  toRetornoProtestoOuSustacaoEstornado,
  toRetornoDebitoTarifas,
  toRetornoAcertoDepositaria,
  toRetornoOutrasOcorrencias
};

// The first n characters (code points) of a UTF-8 text.
std::string CortarTexto(const std::string& s, int n);

// A short text: longer values are cut to N characters when stored. A code of digits
// (SoDigitos: a postal code, "01001-000" or "CEP 01001.000") keeps its digits and only them, and
// is not cut: a code of another length is refused where it is used (the collection files), never
// sent cut as another code. It is printed through its mask.
template <int N, bool SoDigitos = false>
class TTextoCurto {
 public:
  TTextoCurto() = default;
  TTextoCurto(const std::string& s) : value_(Cut(s)) {}
  TTextoCurto(const char* s) : value_(Cut(s)) {}
  TTextoCurto& operator=(const std::string& s) {
    value_ = Cut(s);
    return *this;
  }
  TTextoCurto& operator=(const char* s) { return *this = std::string(s); }
  operator const std::string&() const { return value_; }
  const std::string& str() const { return value_; }
  bool operator==(const std::string& s) const { return value_ == s; }

 private:
  static std::string Cut(const std::string& s) {
    if (!SoDigitos) return CortarTexto(s, N);
    std::string kept;
    for (char c : s)
      if (c >= '0' && c <= '9') kept += c;
    return kept;
  }
  std::string value_;
};
using TEstado = TTextoCurto<2>;
using TCEP = TTextoCurto<8, true>;

// The platform's list-index error.
class EListError : public forms::Exception {
 public:
  using forms::Exception::Exception;
  std::string ClassName() const override { return "EListError"; }
};

// ---------------------------------------------------------------------------------------------
// Persons, accounts and banks.

class TcbEndereco {
 public:
  std::string Rua;
  std::string Numero;
  std::string Complemento;
  std::string Bairro;
  std::string Cidade;
  TEstado Estado;
  TCEP CEP;
  std::string EMail;

  void Assign(const TcbEndereco& AEndereco);  // all eight properties
};

class TcbBanco {
 public:
  // Exactly three characters or empty: "1" becomes "001", "12345" "345", "0"/"000" empty.
  const std::string& Codigo() const { return codigo_; }
  void SetCodigo(const std::string& value);
  // Modulo-11 check digit of the code (weights up to 9); empty when the code is empty.
  std::string Digito() const;
  // The bank module's GetNomeBanco; fails when no module or no such operation.
  std::string Nome() const;

  void Assign(const TcbBanco& ABanco);

 private:
  std::string codigo_;
};

class TcbContaBancaria {
 public:
  TcbContaBancaria();
  ~TcbContaBancaria();
  TcbContaBancaria(const TcbContaBancaria&) = delete;
  TcbContaBancaria& operator=(const TcbContaBancaria&) = delete;

  TcbBanco& Banco() { return *banco_; }
  const TcbBanco& Banco() const { return *banco_; }

  std::string CodigoAgencia;
  std::string DigitoAgencia;
  std::string PostoAgencia;
  std::string NumeroConta;
  std::string DigitoConta;
  std::string BancoCorrespondente;
  std::string CodigoAgenciaCorrespondente;
  std::string DigitoAgenciaCorrespondente;
  std::string NumeroContaCorrespondente;
  std::string DigitoContaCorrespondente;
  std::string CIP;
  std::string NomeCliente;
  std::string TipoConta;
  std::string UsoBanco;
  std::string TipoContrato;
  std::string NumeroContrato;
  std::string DigitoContrato;
  int32_t ImprimirDigitoBoleto = 0;  // 1 = NossoNumero shown with "-" and its digit
  int32_t NossoNumeroRegraPadrao = 0;
  std::string BoletoResponsabilidade;

  // Banco, agency, account, client name, account type, bank use and contract; not the
  // correspondent fields, CIP, ImprimirDigitoBoleto, NossoNumeroRegraPadrao,
  // BoletoResponsabilidade.
  void Assign(const TcbContaBancaria& AContaBancaria);
  // Everything, the fields Assign leaves alone included.
  void AssignAll(const TcbContaBancaria& AContaBancaria);

 private:
  std::unique_ptr<TcbBanco> banco_;
};

class TcbPessoa {
 public:
  TcbPessoa();
  virtual ~TcbPessoa();
  TcbPessoa(const TcbPessoa&) = delete;
  TcbPessoa& operator=(const TcbPessoa&) = delete;

  TTipoInscricao TipoInscricao = tiPessoaFisica;
  std::string NumeroCPFCGC;
  std::string Nome;
  std::string EnderecoCedente;
  std::string RazaoSocial;
  // The address and the account are made on first change: until then they read as empty, and a
  // person that has none (most payers and guarantors of a return file) holds none.
  TcbEndereco& Endereco();
  const TcbEndereco& Endereco() const;
  TcbContaBancaria& ContaBancaria();
  const TcbContaBancaria& ContaBancaria() const;

  void Assign(const TcbPessoa& APessoa);
  // The account of APessoa whole (TcbContaBancaria::AssignAll).
  void AssignContaCompleta(const TcbPessoa& APessoa);

 private:
  std::unique_ptr<TcbEndereco> endereco_;
  std::unique_ptr<TcbContaBancaria> conta_;
};

class TcbCedente : public TcbPessoa {
 public:
  std::string CodigoConvenio;
  std::string IdentificacaoEmpresa;
  std::string CodigoEmpresaBanco;
  std::string CodigoCedente;
  std::string DigitoCodigoCedente;
  std::string LinhaDigitavelRecibPagador;
  bool Cedente7posicoes = false;

  // TcbPessoa::Assign, then CodigoConvenio, CodigoCedente, DigitoCodigoCedente,
  // LinhaDigitavelRecibPagador, Cedente7posicoes (not IdentificacaoEmpresa, CodigoEmpresaBanco).
  void Assign(const TcbCedente& ACedente);
  using TcbPessoa::Assign;
};

// ---------------------------------------------------------------------------------------------
// PIX data of a title.

// The PSP credentials of a PIX charge. Titles of one account share one object instead of each
// carrying its own copy of the secret; nothing prints, logs or streams it.
struct TCredenciaisPix {
  std::string ClientID;
  std::string ClientSecret;
};

class TEmissaoQrCode {
 public:
  int32_t Gerar = 0;  // 1 = the slip carries a PIX charge and its QR code
  std::string ChavePIX;
  std::string RecebedorNome;
  std::string RecebedorCEP;
  std::string RecebedorCidade;
  std::string RecebedorUF;
  int32_t Ambiente = 0;
  int32_t TimeOut = 0;
  double CodigoBanco = 0;
  // ClientID and ClientSecret: see TCredenciaisPix.
  const std::string& ClientID() const;
  const std::string& ClientSecret() const;
  void SetClientID(const std::string& value);      // copy-on-write when shared
  void SetClientSecret(const std::string& value);  // copy-on-write when shared
  std::string ArqChavePrivada;
  std::string ArqCertificado;
  std::string CompradorDocumento;
  std::string CompradorNome;
  forms::TDateTime Vencimento = 0;
  int32_t DiasPagarAposVenc = 0;
  double ValorOriginal = 0;
  double ValorAbatimento = 0;
  int32_t MultaModaliade = 0;
  double MultaValorPerc = 0;
  int32_t JurosModaliade = 0;
  double JurosValorPerc = 0;
  int32_t DescontoModaliade = 0;
  double DescontoValorPerc = 0;
  int32_t TempoExpiracao = 0;
  bool AlterarValor = false;
  std::string TXID;
  std::string idLocation;
  std::string Location;

  // The shared credentials object (may be null: no credentials given).
  const std::shared_ptr<TCredenciaisPix>& Credenciais() const { return credenciais_; }
  void SetCredenciais(std::shared_ptr<TCredenciaisPix> credenciais) { credenciais_ = std::move(credenciais); }

 private:
  TCredenciaisPix& OwnCredentials();
  std::shared_ptr<TCredenciaisPix> credenciais_;
};

class TQrCodePIX {
 public:
  std::string idLocation;
  std::string Location;
  std::string QrCode;  // the copy-and-paste PIX code the QR image is drawn from
  std::string IdTX;
};

class TPagamentoPix {
 public:
  std::string endToEndId;
  double Valor = 0;
  forms::TDateTime DataHora = 0;
  TPIXStatusCobranca Status = stcNENHUM;
  std::string Retorno;  // 8-bit text as the PSP sent it
};

// ---------------------------------------------------------------------------------------------
// The 44-digit code, its digitable line and barcode image.

class TcbCobCodBar {
 public:
  std::string Codigo;
  // The 54-character line (47 digits, three dots, four blanks); EConvertError when a digit
  // that enters a check digit is not a digit.
  std::string LinhaDigitavel() const;
  // A new image of the interleaved 2 of 5 symbol, 50 pixels high (1 pixel per narrow and 3 per
  // wide element); a code with a non-digit gives an image of width 0 showing "Erro".
  QImage Imagem() const;
  // Start pattern, interleaved digit patterns and stop pattern ("0" narrow, "1" wide), or "Erro".
  std::string ObterSequenciaBarras() const;
};

// ---------------------------------------------------------------------------------------------
// The title.

class TcbTitulo : public QObject {
 public:
  // The owner (may be null) frees the title with itself, as components are.
  explicit TcbTitulo(QObject* AOwner = nullptr);
  ~TcbTitulo() override;

  TTipoOcorrencia TipoOcorrencia = toRemessaRegistrar;
  std::string OcorrenciaOriginal;
  std::string MotivoRejeicaoComando;
  std::string LocalPagamento = "PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO";
  TcbCedente& Cedente() { return *cedente_; }
  const TcbCedente& Cedente() const { return *cedente_; }
  TcbPessoa& Sacado() { return *sacado_; }
  const TcbPessoa& Sacado() const { return *sacado_; }
  TcbPessoa& SacadoAvalista() { return *avalista_; }
  const TcbPessoa& SacadoAvalista() const { return *avalista_; }
  std::string SeuNumero;
  std::string NossoNumero;
  std::string NumeroDocumento;
  std::string Carteira;
  TAceiteDocumento AceiteDocumento = adNao;
  TImprimeComprovanteEntrega ImprimeComprovanteEntrega = aNao;
  TImprimeFichaRegistro ImprimeFichaRegistro = tNao;
  TEspecieDocumento EspecieDocumento = edRecibo;
  forms::TDateTime DataProcessamento = 0;
  forms::TDateTime DataDocumento = 0;
  forms::TDateTime DataVencimento = 0;
  forms::TDateTime DataOcorrencia = 0;
  forms::TDateTime DataCredito = 0;
  forms::TDateTime DataAbatimento = 0;
  forms::TDateTime DataDesconto = 0;
  forms::TDateTime DataMoraJuros = 0;
  forms::TDateTime DataProtesto = 0;
  forms::TDateTime DataBaixa = 0;
  Currency ValorDocumento;
  Currency ValorDespesaCobranca;
  Currency ValorAbatimento;
  Currency ValorDesconto;
  Currency ValorMoraJuros;
  Currency ValorIOF;
  Currency ValorOutrasDespesas;
  Currency ValorOutrosCreditos;
  // The instructions; SetInstrucoes copies the given lines into the owned list.
  std::vector<std::string>& Instrucoes() { return instrucoes_; }
  const std::vector<std::string>& Instrucoes() const { return instrucoes_; }
  void SetInstrucoes(const std::vector<std::string>& lines) { instrucoes_ = lines; }
  TEmissaoBoleto EmissaoBoleto = ebClienteEmite;
  Currency DescontoAbatimento;
  Currency ValorCobrado;
  std::string Parcela;
  int32_t TipoIdentificadorBoleto = 4;
  int32_t CobrancaRegistrada = 1;
  std::string DataJuliana;
  std::string ChaveASBACE;  // written by CodigoBarra: the free field for bank "021"
  int32_t GeraObsevacaoPadraoVariaveis = 0;
  // Made on first change, as the PIX result below: until then all 0 or empty.
  TEmissaoQrCode& EmissaoQrCode();
  const TEmissaoQrCode& EmissaoQrCode() const;

  // Public, not streamed.
  // A new barcode object with the title's 44-digit code; sets ChaveASBACE.
  std::unique_ptr<TcbCobCodBar> CodigoBarra();
  // The bank module's check digit of NossoNumero.
  std::string DigitoNossoNumero() const;
  // The result of the title's last PIX operation; owned by the title.
  TQrCodePIX& QRCodePix();
  const TQrCodePIX& QRCodePix() const;
  int32_t TipoImpressaoBoleto = 0;

  // Output of the printed slip (the layout chosen by bank and collection kind, filled, output
  // and freed for every call).
  void Visualizar();
  // Prints on the named printer ("" = the default printer).
  void Imprimir(const std::string& impressora = "");
  // Writes the slip to a new PDF file of its own in the user's private temporary folder and
  // returns its path; MensagemInstrucao receives the slip's instruction lines. Operacao "I..."
  // also prints, "V..." also previews; OrigemGeracao other than "A" first points the layout at
  // the first installed printer with "PDF" in its name.
  std::string GerarPDF(const std::string& Operacao, const std::string& OrigemGeracao,
                       std::vector<std::string>& MensagemInstrucao);
  // The first page of the slip on the general layout, monochrome, two pixels per design pixel.
  QImage ImagemBoleto();
  // The compensation slip cut from ImagemBoleto at the band's placed top; refuses when the
  // compensation slip did not fit on the first page.
  QImage ImagemFichaCompensacao();
  // The sum of three numbers given as texts, in the general number format.
  static std::string ModuloHsbc(const std::string& Valor1, const std::string& Valor2,
                                const std::string& Valor3);

  // Copies the properties of the table of copies; keeps the target's DataJuliana, ChaveASBACE,
  // EmissaoQrCode, QRCodePix and TipoImpressaoBoleto.
  void Assign(const TcbTitulo& ATitulo);
  // Assign, then everything else the bank modules read (TipoImpressaoBoleto, DataJuliana, the
  // accounts' remaining fields, the beneficiary's IdentificacaoEmpresa and CodigoEmpresaBanco)
  // and the PIX settings (sharing the credentials). Not ChaveASBACE or QRCodePix, which are
  // results of operations on the title.
  void AssignAll(const TcbTitulo& ATitulo);

 private:
  std::unique_ptr<TcbCedente> cedente_;
  std::unique_ptr<TcbPessoa> sacado_;
  std::unique_ptr<TcbPessoa> avalista_;
  std::vector<std::string> instrucoes_;
  std::unique_ptr<TEmissaoQrCode> emissaoQrCode_;
  std::unique_ptr<TQrCodePIX> qrCodePix_;
};

// ---------------------------------------------------------------------------------------------
// The list of titles. It owns every title it holds: Add makes an owned copy, Insert and the
// Items setter take over the title handed in (detaching it from any owner component).

class TcbTituloList {
 public:
  TcbTituloList() = default;
  TcbTituloList(const TcbTituloList&) = delete;
  TcbTituloList& operator=(const TcbTituloList&) = delete;

  int Count() const { return static_cast<int>(items_.size()); }
  void Clear() { items_.clear(); }
  void Delete(int Index);
  // Appends a copy of ATitulo (TcbTitulo::AssignAll, so that no field a bank module reads is
  // lost); the caller keeps ATitulo.
  int Add(const TcbTitulo& ATitulo);
  void Insert(int Index, std::unique_ptr<TcbTitulo> ATitulo);
  TcbTitulo& Items(int Index) const;
  TcbTitulo& operator[](int Index) const { return Items(Index); }
  // Puts ATitulo at Index; the title it replaces is freed.
  void SetItems(int Index, std::unique_ptr<TcbTitulo> ATitulo);
  // The index it had, or -1 (then nothing is freed).
  int Remove(const TcbTitulo* ATitulo);
  int IndexOf(const TcbTitulo* ATitulo) const;
  // Takes the title at Index out of the list without freeing it; the caller owns it.
  std::unique_ptr<TcbTitulo> Extract(int Index);
  // First index at or after AStartAt whose title is a T exactly (AExact) or a T or descendant.
  template <class T>
  int FindInstanceOf(bool AExact = true, int AStartAt = 0) const {
    for (int i = AStartAt < 0 ? 0 : AStartAt; i < Count(); ++i) {
      TcbTitulo* t = items_[static_cast<size_t>(i)].get();
      if (AExact ? typeid(*t) == typeid(T) : dynamic_cast<T*>(t) != nullptr) return i;
    }
    return -1;
  }

 private:
  void CheckIndex(int Index, int limit) const;
  std::vector<std::unique_ptr<TcbTitulo>> items_;
};

// ---------------------------------------------------------------------------------------------
// The collection file.

class TcbCobranca : public QObject {
 public:
  explicit TcbCobranca(QObject* AOwner = nullptr);
  ~TcbCobranca() override;

  std::string NomeArquivo;
  int32_t NumeroArquivo = 0;
  forms::TDateTime DataArquivo = 0;
  TLayoutArquivo LayoutArquivo = laCNAB400;
  TTipoMovimento TipoMovimento = tmRetorno;
  TcbTituloList& Titulos() { return titulos_; }
  const TcbTituloList& Titulos() const { return titulos_; }

  // Writes the remittance file of Titulos through the module of the first title's bank; true
  // when the module produced the lines and they were written. Refuses titles of different banks
  // or accounts.
  bool GerarRemessa();
  // Reads NomeArquivo into Titulos through the module named in the file's header; the
  // module's answer. False for a file of fewer than three lines.
  bool LerRetorno();
  // A new report of the titles held.
  std::vector<std::string> Relatorio() const;
  // The same report a part at a time (the header, then each title's lines), so that a caller
  // that writes it out never holds the whole of a large collection's report.
  void Relatorio(const std::function<void(const std::vector<std::string>&)>& parte) const;

 private:
  TcbTituloList titulos_;
};

// ---------------------------------------------------------------------------------------------
// Shared text routines.

// The text composed (NFC), upper-cased, trimmed of blanks and control characters, with every
// character outside printable ASCII (and "?") replaced: accented letters by their plain letter,
// others by a blank.
std::string LimparTexto(const std::string& Texto);
// Cleaned, upper-cased text of exactly Width characters (see the .cpp for the rules).
std::string AjustarTexto(const std::string& Texto, int Width, bool AlinharEsquerda = true,
                         char Preenchimento = ' ');
// The value formatted with an edit mask ("#" places, "\" literals, leading "!", ";0", blank char).
std::string AplicarMascara(const std::string& Mascara, const std::string& Valor);
// The text from its first "-" or digit 1 to 9; empty when there is none.
std::string RemoverZerosEsquerda(const std::string& Texto);

// The report text of an occurrence.
std::string TextoTipoOcorrencia(TTipoOcorrencia tipo);

// The value field of the 44-digit code (ten digits of cents): a negative value, one with a
// fraction of a cent or one of more than ten digits is refused.
std::string ValorCodigoBarra(Currency valor);
// Why a registered title (CobrancaRegistrada 1) of value 0 makes no code nor remittance record.
extern const char* const kValorZeroRegistrado;
// The title's 44-digit code as TcbTitulo::CodigoBarra makes it, without touching the title;
// campoLivre, when given, receives the free field. A registered title of value 0 is refused.
std::string ComporCodigoBarra(const TcbTitulo& titulo, std::string* campoLivre = nullptr);

// ---------------------------------------------------------------------------------------------
// Check digits and the due-date factor (texts of decimal digits read from the right;
// EConvertError on a non-digit).

std::string ObterFatorVencimento(forms::TDateTime data);
std::string DigitoModulo10(const std::string& Digitos);
std::string DigitoModulo11(const std::string& Digitos, int PesoMaximo = 9, bool Resto = false);
std::string DigitoModulo11Base9(const std::string& Digitos);
// Weights "019731973197319731973" from the left, sum modulo 10; refuses more than 21 digits.
std::string DigitoPesos1973(const std::string& Digitos);
// Like DigitoModulo11, but r = 0 gives 1 and r = 1 gives 0.
std::string DigitoModulo11Alternativo(const std::string& Digitos, int PesoMaximo = 9, bool Resto = false);
