-- Statements of kiv-admin's speed-of-service report, SQLite form.
-- Date-times are text 'YYYY-MM-DD HH:MM:SS'; the period is read as
-- column >= first day AND column < day after the last day, so the date index serves it.
-- SQLite plans without table statistics: each part names the index that bounds it (INDEXED BY);
-- "< '4' OR > '4'" is "<> '4'" in a form the status index serves.

-- @adqRelatorioPedidos
-- The orders of the branch placed in the period, one row per line that was not cancelled.
SELECT P.NRPEDIDOKIV, P.DTPEDIDOKIV, P.IDSTATUSPEDKIV, P.QTTEMPOPEDKIV, P.QTMAXPEDKIV, P.DTULTATU,
       I.CDPRODUTO, PR.NMPRODUTO, I.QTPRODPEKIV
  FROM PEDIDOKIV P INDEXED BY XPEDIDOKIV_DATA
  LEFT JOIN ITPEDIDOKIV I ON I.CDFILIAL = P.CDFILIAL AND I.NRPEDIDOKIV = P.NRPEDIDOKIV
                         AND (I.IDSITITPEDKIV IS NULL OR I.IDSITITPEDKIV <> 'C')
  LEFT JOIN PRODUTO PR ON PR.CDPRODUTO = I.CDPRODUTO
 WHERE P.CDFILIAL = :P_CDFILIAL
   AND P.DTPEDIDOKIV >= :P_DTINICIO AND P.DTPEDIDOKIV < :P_DTFIM
   AND (:P_TCDSETOR = 'T' OR P.CDSETOR = :P_CDSETOR)
 ORDER BY P.NRPEDIDOKIV, I.NRITPEDIDOKIV

-- @adqRelatorioAbertosAntes
-- Orders placed before the period and still open when it began: the unfinished ones, and the
-- finished ones whose finish came after the period's first instant.
SELECT P.NRPEDIDOKIV, P.DTPEDIDOKIV, P.IDSTATUSPEDKIV, P.QTTEMPOPEDKIV, P.QTMAXPEDKIV, P.DTULTATU
  FROM PEDIDOKIV P INDEXED BY XPEDIDOKIV_BOARD
 WHERE P.CDFILIAL = :P_CDFILIAL
   AND (P.IDSTATUSPEDKIV < '4' OR P.IDSTATUSPEDKIV > '4')
   AND P.DTPEDIDOKIV < :P_DTINICIO
   AND (:P_TCDSETOR = 'T' OR P.CDSETOR = :P_CDSETOR)
UNION ALL
SELECT P.NRPEDIDOKIV, P.DTPEDIDOKIV, P.IDSTATUSPEDKIV, P.QTTEMPOPEDKIV, P.QTMAXPEDKIV, P.DTULTATU
  FROM PEDIDOKIV P INDEXED BY XPEDIDOKIV_FINAL
 WHERE P.IDSTATUSPEDKIV = '4' AND P.DTULTATU >= :P_DTINICIO
   AND P.CDFILIAL = :P_CDFILIAL
   AND P.DTPEDIDOKIV < :P_DTINICIO
   AND (:P_TCDSETOR = 'T' OR P.CDSETOR = :P_CDSETOR)
