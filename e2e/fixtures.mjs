// Records shared by the page and desktop tests.

/** A task record as the page writes it. */
export function task(id, title, fields = {}) {
  return {
    id,
    title,
    createdAt: "2024-05-01T09:00:00.000Z",
    updatedAt: "2024-05-01T09:00:00.000Z",
    status: "pending",
    history: [],
    ...fields,
  };
}
