-- Every city reachable from another one by a chain of flights.
DATALOG SCHEMA flight(src, dst, carrier);

WITH RECURSIVE reach(origin, destination) AS
  (SELECT flight.src, flight.dst FROM flight
   UNION
   SELECT r.origin, f.dst FROM reach r, flight f WHERE r.destination = f.src)
SELECT origin, destination FROM reach;
