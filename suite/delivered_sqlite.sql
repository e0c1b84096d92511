-- Customer orders handed over at the counter of the pickup screen (kiv-painel /balcao). SQLite: date-times as text "YYYY-MM-DD HH:MM:SS" in local time.
-- The key is the customer order's: the staged orders' key without its sector (a tab line
-- without coupon keeps its whole key). DTPRONTOPEDKIV is the moment the order became ready, as
-- the boards stored it: one delivery per ready moment, and an order finished again after it was
-- brought back is shown again until it is handed over anew. CDCAIXA: the counter's register.

CREATE TABLE ENTREGAKIV (
    CDFILIAL         VARCHAR(10) NOT NULL,
    DSCHAVEPEDKIV    VARCHAR(60) NOT NULL,
    DTPRONTOPEDKIV   TEXT NOT NULL,
    DTENTREGAKIV     TEXT NOT NULL,
    CDCAIXA          VARCHAR(10),
    PRIMARY KEY (CDFILIAL, DSCHAVEPEDKIV, DTPRONTOPEDKIV)
);

CREATE INDEX XENTREGAKIV_PRONTO ON ENTREGAKIV (CDFILIAL, DTPRONTOPEDKIV);
CREATE INDEX XENTREGAKIV_DATA ON ENTREGAKIV (CDFILIAL, DTENTREGAKIV);
